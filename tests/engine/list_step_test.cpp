// The list step against a local source site: rows stored once, rotation, order, filters,
// decoding and re-fetching.
#include "engine/list_step.h"

#include "source_site.h"

namespace gw::engine {
namespace {

using gwtest::Html;

// Fixture that drives CollectList against the local site and reads back what it stored. Rows from
// earlier runs in one test stay in the table, so later runs see them.
class ListStepTest : public gwtest::SourceSiteTest {
protected:
    // Each call sets the plan, marks the run busy and clears the stop request before CollectList,
    // so one test can run the step several times in a row. The result is CollectList's own success
    // flag.
    bool Collect(const std::string& plan = "1") {
        state.CurrentPlanId = plan;
        state.BusyFlag = true;
        state.StopFlag = false;
        return CollectList(Context());
    }
    // The condition is pasted into the SQL as it stands, so callers pass a literal clause.
    // Ordering by id lists rows in insertion order, which the expected strings rely on.
    std::string Links(const std::string& where = "1=1") {
        std::string links;
        auto query = db->Query("select link from list where " + where + " order by id");
        while (query.Next()) {
            std::string link = query.Text(0);
            links += link.substr(link.rfind('/') + 1) + " ";
        }
        return links;
    }
};

TEST_F(ListStepTest, StoresNewRowsOnceWhileTheListAddressesRotate) {
    ASSERT_TRUE(Collect());
    // The last accepted entry is stored first.
    EXPECT_EQ(Links(), "a3.html a2.html a1.html ");
    // Title, list page, class id and the four flags are read as one string; every flag starts at
    // zero.
    EXPECT_EQ(Value("select title||'|'||listlink||'|'||cid||'|'||actionflag||errflag||postflag||chkflag from list "
                    "where link like '%a1.html'"),
              "第一篇|" + Url("/list1.html") + "|1|0000");
    EXPECT_EQ(Value("select link from list where link like '%a2.html'"), Url("/a2.html"));
    // After one run the stored address list holds list2 ahead of list1.
    EXPECT_EQ(Value("select Urllist from rule_c"), Url("/list2.html") + "\r\n" + Url("/list1.html"));
    EXPECT_TRUE(HasLine("状态：采集列表结束，入库数量：3"));

    // The second run adds only a4; the three rows from the first run are not stored again.
    ASSERT_TRUE(Collect());
    EXPECT_EQ(Links(), "a3.html a2.html a1.html a4.html ");
    // Cleared so that the count line checked below can only come from the third run.
    host.lines.clear();
    ASSERT_TRUE(Collect());
    EXPECT_EQ(Links(), "a3.html a2.html a1.html a4.html ");
    EXPECT_TRUE(HasLine("状态：采集列表结束，入库数量：0"));
    // Three runs leave the address list in the same order as one run.
    EXPECT_EQ(Value("select Urllist from rule_c"), Url("/list2.html") + "\r\n" + Url("/list1.html"));
}

TEST_F(ListStepTest, SortAndCountChooseTheEntries) {
    // With sort 0 and getnum 2 the rows come out a2, a1; with sort 1 they come out a2, a3. getall
    // stores all three even with getnum 2, and getnum 0 with sort 1 stores all three in page
    // order.
    const struct {
        int sort;
        bool getall;
        int getnum;
        std::string stored;
    } cases[] = {
        {0, false, 2, "a2.html a1.html "},
        {1, false, 2, "a2.html a3.html "},
        {0, true, 2, "a3.html a2.html a1.html "},
        {1, false, 0, "a1.html a2.html a3.html "},
    };
    for (const auto& c : cases) {
        // Rows left from the previous case would count as duplicates and block the next case, so
        // each case starts empty.
        db->Execute("delete from list");
        // Reset because each run rewrites Urllist.
        Set("rule_c", "Urllist", Url("/list1.html"));
        Set("rule_c", "sort", c.sort);
        Set("rule_c", "getall", c.getall);
        Set("rule_c", "getnum", c.getnum);
        ASSERT_TRUE(Collect());
        EXPECT_EQ(Links(), c.stored) << c.sort << " " << c.getnum;
    }
    db->Execute("delete from list");
    // For sort 2 only the count is checked, not the order.
    Set("rule_c", "sort", 2);
    Set("rule_c", "getall", true);
    ASSERT_TRUE(Collect());
    EXPECT_EQ(Value("select count(*) from list"), "3");
}

TEST_F(ListStepTest, TitleFiltersDropEntriesSilently) {
    Set("rule_c", "Urllist", Url("/list1.html"));
    Serve("/list1.html", Html("<ul class=\"list\"><a href=\"a1.html\">短</a><a href=\"a2.html\">广告文章</a>"
                              "<a href=\"a3.html\">好文章</a><a href=\"a4.html\">GOOD 文章</a></ul>"));
    // a1's one-character title is below len_t 2 and also holds no key word; a2 holds the excluded
    // word.
    Set("rule_c", "len_t", 2);
    // key_title holds one required word per line, with a blank line between. "GOOD 文章" passes on
    // "good", so the word match ignores ASCII case.
    db->Execute("update rule_key set mg_title=?, key_title=?", "广告", "好\r\n\r\ngood");
    ASSERT_TRUE(Collect());
    EXPECT_EQ(Links(), "a4.html a3.html ");
}

TEST_F(ListStepTest, DuplicatesAcrossPlansUnlessSelfCheck) {
    Set("rule_c", "Urllist", Url("/list2.html"));
    // This row differs from the a4 address only in letter case, and it is enough to keep plan 1
    // from storing anything from list2.
    db->Execute("insert into list (planid, title, link) values (2, ?, ?)", "旧", Url("/A4.HTML"));
    ASSERT_TRUE(Collect());
    EXPECT_EQ(Value("select count(*) from list where planid=1"), "0");
    // With selfchk set, the same address in another plan no longer blocks the entry.
    Set("plan", "selfchk", true);
    ASSERT_TRUE(Collect());
    EXPECT_EQ(Value("select count(*) from list where planid=1"), "1");
    // By title only, the same title is a duplicate whatever the address.
    Set("plan", "selfchk", false);
    Set("plan", "chkmode", 1);
    Serve("/list2.html", Html("<ul class=\"list\"><a href=\"a9.html\">第四篇</a></ul>"));
    ASSERT_TRUE(Collect());
    EXPECT_EQ(Value("select count(*) from list where link like '%a9.html'"), "0");
    // With chkmode 3 the title alone no longer blocks the new address.
    Set("plan", "chkmode", 3);
    ASSERT_TRUE(Collect());
    EXPECT_EQ(Value("select count(*) from list where link like '%a9.html'"), "1");
}

TEST_F(ListStepTest, AutomaticAddressWalksTheCounterAndStoresTheTemplate) {
    Set("rule_c", "Urllist", Url("/p<%s=loop,1,2,1,1%>.html"));
    Serve("/p1.html", Html("<ul class=\"list\"><a href=\"a1.html\">一</a></ul>"));
    Serve("/p2.html", Html("<ul class=\"list\"><a href=\"a2.html\">二</a></ul>"));
    ASSERT_TRUE(Collect());
    // Each page is hit once over two runs, so each run fetched one counter value, p1 and then p2,
    // rather than both pages or the same page twice.
    ASSERT_TRUE(Collect());
    EXPECT_EQ(Links(), "a1.html a2.html ");
    EXPECT_EQ(Hits("/p1.html"), 1);
    EXPECT_EQ(Hits("/p2.html"), 1);
}

TEST_F(ListStepTest, GbkPageHijackAndFailure) {
    Set("rule_c", "Urllist", Url("/gbk.html"));
    Set("rule_c", "charset", 2);
    Serve("/gbk.html", gwtest::Gbk("<html><ul class=\"list\"><a href=\"g1.html\">中文标题</a></ul></html>"),
          "text/html");
    // One list page is fetched three times: the two hijacked answers are fetched again before the
    // GBK page is decoded into the stored UTF-8 title.
    Hijack("/gbk.html", 2);
    ASSERT_TRUE(Collect());
    EXPECT_EQ(Value("select title from list"), "中文标题");
    EXPECT_EQ(Hits("/gbk.html"), 3);

    Set("rule_c", "Urllist", Url("/missing.html"));
    // With two attempts the absent page is fetched exactly twice, yet the fail counter rises only
    // once for the whole run.
    settings.attempts = 2;
    host.lines.clear();
    EXPECT_FALSE(Collect());
    EXPECT_EQ(Hits("/missing.html"), 2);
    EXPECT_EQ(state.FailCount, 1);
    EXPECT_TRUE(HasLine("状态：访问网页失败，尝试重新访问"));
    EXPECT_TRUE(HasLine("原因：HTTP 404"));  // each attempt says why
    EXPECT_TRUE(HasLine("错误：访问列表网址失败！"));
    EXPECT_TRUE(HasLine("状态：未获得列表内容，操作停止！"));
}

TEST_F(ListStepTest, RuleFailuresEndTheRun) {
    // A list region rule whose markup is absent from the page ends the run before any entry is
    // read.
    Set("rule_c", "RLlist", "<div id=\"none\"><%content%></div>");
    EXPECT_FALSE(Collect());
    EXPECT_TRUE(HasLine("错误：列表区域分析无结果，请检查列表区域规则！"));
    // With the region rule empty, it is the title rule that finds nothing; in both cases no row is
    // stored.
    Set("rule_c", "RLlist", "");
    Set("rule_c", "RLlisttitle", "<b><%fileid%></b>");
    EXPECT_FALSE(Collect());
    EXPECT_TRUE(HasLine("错误：列表分析无结果，请检查采集规则-列表设置中的列表分析规则！"));
    EXPECT_EQ(Value("select count(*) from list"), "0");
}

TEST(ComposeAddressTest, CompletesAgainstTheListPage) {
    const std::vector<rules::NamedCapture> captures{{"fileid", "12"}, {"title", "t"}};
    const std::string page = "http://s.test/news/list.html";
    // The tag name matches in any letter case. A relative address resolves against the list page's
    // folder, one starting with a slash resolves against the host, and a full address is kept as
    // it is.
    EXPECT_EQ(ComposeAddress("show.php?id=<%FILEID%>", captures, page), "http://s.test/news/show.php?id=12");
    EXPECT_EQ(ComposeAddress("/a/<%fileid%>.html", captures, page), "http://s.test/a/12.html");
    EXPECT_EQ(ComposeAddress("http://o.test/<%fileid%>", captures, page), "http://o.test/12");
}

}  // namespace
}  // namespace gw::engine

namespace gw::engine {
namespace {

// A list address that cannot be reached at all: the cause from the network comes with the
// failure, so a typing error in a host name reads differently from a dead server.
TEST_F(ListStepTest, AnUnreachableListAddressSaysWhy) {
    // The .invalid name never resolves and the loopback port 1 is expected to refuse, so the two
    // causes differ.
    struct Case {
        std::string address;
        std::string cause;
    };
    const Case cases[] = {
        {"http://no-such-source.invalid/list.html", "原因：Could not resolve host: no-such-source.invalid"},
        {"http://127.0.0.1:1/list.html", "原因：Failed to connect to 127.0.0.1 port 1"},
    };
    for (const Case& c : cases) {
        Set("rule_c", "Urllist", c.address);
        host.lines.clear();
        EXPECT_FALSE(Collect()) << c.address;
        bool found = false;
        // Only the start of each line is compared, since the cause may carry more text after it.
        for (const auto& line : host.lines) found = found || line.text.starts_with(c.cause);
        EXPECT_TRUE(found) << c.cause;
        EXPECT_TRUE(HasLine("错误：访问列表网址失败！"));
    }
}

}  // namespace
}  // namespace gw::engine
