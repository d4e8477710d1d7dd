// Paging of articles in both modes against a local source site.
#include "engine/paging.h"

#include "engine/article_step.h"
#include "engine/data_items.h"
#include "source_site.h"
#include "store/loaders.h"

namespace gw::engine {
namespace {

using gwtest::Html;

// Fixture that sets up a page group taking the title and the body on each page, and a publish
// template naming both. The body is marked as paged, so the body values of all pages of one
// article are joined.
class PagingTest : public gwtest::SourceSiteTest {
public:
    void SetUp() override {
        SourceSiteTest::SetUp();
        state.CurrentPlanId = "1";
        state.BusyFlag = true;
        Set("rule_c", "pagesname", std::string("正文页"));
        Set("rule_c", "pagesitem", std::string("<@正文页@>标题\r\n正文<@/正文页@>"));
        Set("rule_c", "spfrompage", std::string("正文页"));
        db->Execute("update rule_post set paralistvalue=?", "<[标题]><[正文]>");
        store::ItemFlags flags;
        flags.paged = true;
        SetFlags("正文", flags);
    }
    // Each call inserts a new list row for the page, loads it, and runs the page, title and
    // other-item stages in that order. It returns the body value, or "(no item)" when there is
    // none.
    std::string Content(const std::string& page) {
        db->Execute("insert into list (planid, cid, listlink, title, link) values (1, 1, ?, ?, ?)", Url("/list1.html"),
                    "标题", Url(page));
        store::PlanRecord plan;
        store::ArticleJob article = store::LoadArticle(*db, db->LastInsertId(), settings, plan);
        EXPECT_TRUE(article.loaded) << article.message;
        StepContext& ctx = Context();
        EXPECT_EQ(CollectArticlePages(ctx, article), StageResult::passed);
        EXPECT_EQ(RunTitleItem(ctx, article), StageResult::passed);
        EXPECT_EQ(RunOtherItems(ctx, article), StageResult::passed);
        for (const auto& item : article.items)
            if (item.name == "正文") return item.value;
        return "(no item)";
    }
};

TEST_F(PagingTest, CollectionModeFollowsEachLinkOnceUpToTheLimit) {
    Set("rule_c", "subpageflag", 1);
    Set("rule_c", "subpagemax", 10);
    // The fileid capture takes each paging link's href; the last link starts with a slash and
    // resolves against the host.
    Set("rule_c", "RLpageurl", std::string("<a class=\"pg\" href=\"<%fileid%>\">"));
    const std::string links = "<a class=\"pg\" href=\"c.html\"><a class=\"pg\" href=\"c_2.html\">"
                              "<a class=\"pg\" href=\"/c_3.html\">";
    Serve("/c.html", Html("<h1>题</h1><div id=\"body\">一</div>" + links));
    Serve("/c_2.html", Html("<div id=\"body\">二</div>" + links));
    Serve("/c_3.html", Html("<div id=\"body\">三</div>" + links));
    // Pages are joined with "#-0-#". c.html is hit once, so the links back to the first page, and
    // the repeated links, are not fetched again.
    EXPECT_EQ(Content("/c.html"), "一#-0-#二#-0-#三");
    EXPECT_EQ(Hits("/c.html"), 1);
    EXPECT_EQ(Hits("/c_2.html"), 1);

    Set("rule_c", "subpagemax", 2);
    // subpagemax 2 counts the first page, so only the second page is added.
    EXPECT_EQ(Content("/c.html"), "一#-0-#二");

    // A paging link rule without the fileid capture is rejected, and only the first page remains.
    Set("rule_c", "RLpageurl", std::string("<a class=\"pg\">"));
    host.lines.clear();
    EXPECT_EQ(Content("/c.html"), "一");
    EXPECT_TRUE(HasLine("错误：数据分页-采集方式中分页链接规则未填或无效"));
}

TEST_F(PagingTest, LogicModeCountsAndStopsAtTheLastPage) {
    Set("rule_c", "subpageflag", 2);
    // subpageRL2 takes 7 from the article address, and subpageurl2 turns it into s_7_02.html
    // onward; the leading zero of "02" is kept.
    Set("rule_c", "subpageRL2", std::string("/s_<%fileid%>.html"));
    Set("rule_c", "subpageurl2", std::string("s_<%fileid%>_<%step%>.html"));
    Set("rule_c", "subpagestart", std::string("02"));
    Set("rule_c", "subpageend", std::string("05"));
    Set("rule_c", "subpagestep", 1);
    Set("rule_c", "spcodevalid", 0);
    Set("rule_c", "subpageendcode", std::string("LAST"));
    Set("rule_c", "spendcodevalid", 1);
    Serve("/s_7.html", Html("<h1>题</h1><div id=\"body\">S</div>"));
    Serve("/s_7_02.html", Html("<div id=\"body\">P2</div>"));
    Serve("/s_7_03.html", Html("<div id=\"body\">P3</div>LAST"));
    Serve("/s_7_04.html", Html("<div id=\"body\">P4</div>"));
    // Page 03 holds the end code, so paging stops there and 04 is never requested.
    EXPECT_EQ(Content("/s_7.html"), "S#-0-#P2#-0-#P3");
    EXPECT_EQ(Hits("/s_7_04.html"), 0);
    EXPECT_TRUE(HasLine("提示：已到达尾页"));

    // Every page must hold the validity code now: the first one does not.
    Set("rule_c", "spcodevalid", 1);
    host.lines.clear();
    EXPECT_EQ(Content("/s_7.html"), "S");
    EXPECT_TRUE(HasLine("提示：非有效分页"));

    // A start that is not a number ends paging with an error, leaving the first page.
    Set("rule_c", "subpagestart", std::string("x"));
    host.lines.clear();
    EXPECT_EQ(Content("/s_7.html"), "S");
    EXPECT_TRUE(HasLine("错误：数据分页-逻辑方式中分页增量起始编号必须为数字"));
}

TEST(LogicPagingListTest, CountsWithZeroPadding) {
    const struct {
        // Each row gives the numbers expected after the first address. The width of a zero-padded
        // start is kept, and a start above the end counts down. The count stops at the last value
        // not past the end, so 1 to 10 by 4 gives 9 last.
        std::string start, end;
        std::int64_t step;
        std::string numbers;
    } cases[] = {
        {"2", "5", 1, "2 3 4 5 "},
        {"02", "5", 1, "02 03 04 05 "},
        {"10", "1", 3, "10 7 4 1 "},
        {"1", "10", 4, "1 5 9 "},
        {"3", "3", 1, "3 "},
    };
    for (const auto& c : cases) {
        // Set to the opposite of the expected result, so each call must write it.
        bool too_many = true;
        const auto list = LogicPagingList("first", "p<%step%>", c.start, c.end, c.step, 2000, too_many);
        std::string numbers;
        // Entry 0 is the first address; substr(1) drops the template's "p" from the rest.
        for (std::size_t i = 1; i < list.size(); ++i) numbers += list[i].substr(1) + " ";
        EXPECT_EQ(list.front(), "first");
        EXPECT_EQ(numbers, c.numbers) << c.start << ".." << c.end;
        EXPECT_FALSE(too_many);
    }
    bool too_many = false;
    // 5000 pages against a limit of 2000 gives the first address plus 2000 numbers, 2001 entries
    // in all, and sets too_many.
    EXPECT_EQ(LogicPagingList("first", "p<%step%>", "1", "5000", 1, 2000, too_many).size(), 2001u);
    EXPECT_TRUE(too_many);
}

}  // namespace
}  // namespace gw::engine
