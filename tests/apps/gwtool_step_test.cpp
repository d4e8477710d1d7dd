// gwtool test: a collection rule's list tests against a site in the test, and on a page file.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::RunProgram;

// The expected step output separates blocks with lines of 88 "=" characters and separates entries
// with 88 "-" characters.
const std::string kEq(88, '=');
const std::string kDash(88, '-');
// The list page holds one relative link and one root-relative link, so address composition can be
// checked for both kinds.
constexpr const char* kList =
    "<html><ul id=list><li><a href=\"a/1.html\">First</a></li>\n<li><a href=\"/b/2.html\">Second</a></li></ul></html>";

// The fixture serves the list page, a paging fragment and a 404 route from a local HTTP server.
// Each test gets a fresh database in its own folder.
class GwtoolStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        http.server().Get("/list/index.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kList, "text/html");
        });
        http.server().Get("/paging.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<div class=pages><a href=\"2.html\">2</a></div>", "text/html");
        });
        // A 404 response lets a case check the message printed when the list address cannot be
        // fetched.
        http.server().Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        http.Start();
        folder = (dir.path() / "gw").string();
        ASSERT_EQ(RunProgram("gwtool", {"db", "init", "--folder", folder}).exit_code, 0);
        SQLite::Database db(folder + "/gw.db", SQLite::OPEN_READWRITE);
        db.exec("update base set trymax = 0");
    }

    // A rule with these list fields; returns its id as text.
    std::string AddRule(const std::string& urllist, const std::string& region, const std::string& entries,
                        const std::string& compose) {
        // The parameters fill Urllist, RLlist, RLlisttitle and Urlfile, which are the list
        // address, the region rule, the entry rule and the address composition.
        SQLite::Database db(folder + "/gw.db", SQLite::OPEN_READWRITE);
        SQLite::Statement insert(db, "insert into rule_c(name,Urllist,RLlist,RLlisttitle,Urlfile) values(?,?,?,?,?)");
        // The counter gives each rule a distinct name (r1, r2, …), since every case in a test adds
        // a new rule to the same database.
        insert.bind(1, "r" + std::to_string(++rules));
        insert.bind(2, urllist);
        insert.bind(3, region);
        insert.bind(4, entries);
        insert.bind(5, compose);
        insert.exec();
        // The id is read on the same connection that ran the insert, so it is the id of this rule.
        return std::to_string(db.getLastInsertRowid());
    }

    // A rule with these columns; returns its id as text.
    std::string AddFieldRule(const std::map<std::string, std::string>& columns) {
        // A rule with empty list fields is made first, and then each column is set separately.
        // Column names are pasted into the SQL, so each key must be an existing rule_c column.
        std::string id = AddRule("", "", "", "");
        SQLite::Database db(folder + "/gw.db", SQLite::OPEN_READWRITE);
        for (const auto& [column, value] : columns) {
            SQLite::Statement update(db, "update rule_c set " + column + "=? where id=" + id);
            update.bind(1, value);
            update.exec();
        }
        return id;
    }

    // This is the echo of the served list page that every step after the fetch prints before its
    // own result.
    std::string PageBlock() const { return std::string("列表网页源文件：\n") + kList + "\n\n" + kEq + "\n\n"; }
    // This is the header naming the list address, which is printed first whenever an address was
    // found.
    std::string Head(const std::string& url) const { return ">>列表网址：\n" + url + "\n" + kEq + "\n\n"; }

    gwtest::TestHttpServer http;
    gwtest::TempFolder dir;
    std::string folder;
    int rules = 0;
};

// Each step prints the results of the steps before it, so "entries" repeats the region and
// "addresses" repeats both. Failures are printed as result lines on stdout, and the exit code
// stays 0.
TEST_F(GwtoolStepTest, ListTestsPrintEveryIntermediateResult) {
    const std::string list = http.Url("/list/index.html");
    // The region is printed as the list's inner HTML, including the newline between the two items.
    const std::string region = ">>列表区域规则分析完成。\n" + kDash + "\n>>列表区域（<%content%>）：\n<li><a href=\"a/1.html\">First</a></li>\n<li><a href=\"/b/2.html\">Second</a></li>\n" + kEq + "\n\n";
    const std::string entries = ">>列表分析结果：\n" + kDash + "\n0.\n文章地址（<%fileid%>）：\na/1.html\n文章标题（<%title%>）：\nFirst\n" +
                                kDash + "\n1.\n文章地址（<%fileid%>）：\n/b/2.html\n文章标题（<%title%>）：\nSecond\n" + kEq + "\n\n";
    struct Case {
        std::string name, urllist, rlist, entries, compose, step, out;
    } cases[] = {
        {"area", list, "<ul id=list><%content%></ul>", "", "", "area", Head(list) + PageBlock() + region},
        {"no area rule: the whole page", list, "", "", "", "area", Head(list) + PageBlock() + ">>警告：未设置列表区域规则！\n"},
        {"area without result", list, "<ol><%content%></ol>", "", "", "area",
         Head(list) + PageBlock() + ">>错误：列表区域分析无结果，请检查列表区域规则！\n"},
        {"entries", list, "<ul id=list><%content%></ul>", "<a href=\"<%fileid%>\"><%title%></a>", "", "entries",
         Head(list) + PageBlock() + region + entries},
        {"entries need fileid", list, "<ul id=list><%content%></ul>", "<a href=\"<%title%>\">", "", "entries",
         Head(list) + PageBlock() + region + ">>错误：列表分析规则中缺少文章地址标记（<%fileid%>）！\n"},
        {"composed addresses", list, "<ul id=list><%content%></ul>", "<a href=\"<%fileid%>\"><%title%></a>",
         "<%fileid%>?p=1", "addresses",
         Head(list) + PageBlock() + region + entries + ">>文章网址合成：\n" + http.Url("/list/a/1.html?p=1") + "\n" +
             http.Url("/b/2.html?p=1") + "\n" + kEq + "\n\n"},
        {"no composition", list, "<ul id=list><%content%></ul>", "<a href=\"<%fileid%>\"><%title%></a>", "", "addresses",
         Head(list) + PageBlock() + region + entries + ">>警告：无有效文章网址合成规则\n"},
        {"no list address", "", "", "", "", "area", ">>错误：未取得有效的列表网址，请检查规则设置！\n"},
        {"list page fails", http.Url("/gone"), "", "", "", "area", Head(http.Url("/gone")) + ">>错误：访问列表网址失败！\n"},
    };
    // Each case gets a new rule in the shared database, which is why AddRule numbers the rule
    // names.
    for (const auto& c : cases) {
        const std::string id = AddRule(c.urllist, c.rlist, c.entries, c.compose);
        const auto r = RunProgram("gwtool", {"test", id, c.step, "--folder", folder});
        EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

TEST_F(GwtoolStepTest, PageFileAndUrlStandForTheListPageAndTheListIsNotRotated) {
    // Neither address can be reached, so the output below shows that the fetch was replaced by
    // --page or --url.
    const std::string urllist = "http://127.0.0.1:1/never\r\nhttp://127.0.0.1:1/second";
    const std::string id = AddRule(urllist, "", "<a href=\"<%fileid%>\"><%title%></a>", "");
    const std::string page = (dir.path() / "page.html").string();
    std::ofstream(page) << "<a href=\"x.html\">X</a>";
    auto r = RunProgram("gwtool", {"test", id, "entries", "--page", page, "--folder", folder});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The header still names the first Urllist line even though the page came from the file. With
    // no region rule, the entries are taken from the whole file.
    EXPECT_EQ(r.out, Head("http://127.0.0.1:1/never") + "列表网页源文件：\n<a href=\"x.html\">X</a>\n\n" + kEq +
                         "\n\n>>警告：未设置列表区域规则！\n>>列表分析结果：\n" + kDash +
                         "\n0.\n文章地址（<%fileid%>）：\nx.html\n文章标题（<%title%>）：\nX\n" + kEq + "\n\n");

    // --url fetches the given page in place of the rule's list address.
    r = RunProgram("gwtool", {"test", id, "area", "--url", http.Url("/list/index.html"), "--folder", folder});
    EXPECT_EQ(r.out, Head(http.Url("/list/index.html")) + PageBlock() + ">>警告：未设置列表区域规则！\n");

    SQLite::Database db(folder + "/gw.db");
    // After both tests the stored Urllist is the same as before, which shows the list was not
    // rotated.
    EXPECT_EQ(db.execAndGet("select Urllist from rule_c where id=" + id).getString(), urllist);

    // "paging" alone is not a step name, so the run stops with the usage code 1. An id with no row
    // stops with 3.
    EXPECT_EQ(RunProgram("gwtool", {"test", id, "paging", "--folder", folder}).exit_code, 1);
    EXPECT_EQ(RunProgram("gwtool", {"test", "999", "area", "--folder", folder}).exit_code, 3);
}

// The field tests print the window's lines for the stored fields, on a page file, the page at
// --url, or the address --url; a refusal ends them with its message and status 3.
TEST_F(GwtoolStepTest, FieldTestsPrintEveryIntermediateResult) {
    // This is the closing separator that ends every field result block.
    const std::string end = "\n" + kEq + "\n\n";
    // Page names and their rules are kept in <@name@>…<@/name@> blocks, and --name chooses the
    // block to test.
    const std::map<std::string, std::string> page{
        {"pagesname", "详情"},
        {"pagesrule", "<@详情@><a id=next href=\"<%fileid%>\">下一页</a><@/详情@>"},
        {"pagesurl", "<@详情@>/show/<%FileId%>?all=1<@/详情@>"}};
    const std::map<std::string, std::string> paging{{"spfrompage", "详情"},
                                                    {"RLpage", "<div class=pages><%content%></div>"},
                                                    {"RLpageurl", "<a href=\"<%fileid%>\">"},
                                                    {"URLpage", "/a/<%fileid%>"}};
    // Starting at "01" keeps the leading zero, so the numbers come out as 01, 02 and 03.
    const std::map<std::string, std::string> logic{{"spfrompage", "详情"},
                                                   {"subpageRL2", "/news/<%fileid%>.html"},
                                                   {"subpagestart", "01"},
                                                   {"subpageend", "03"},
                                                   {"subpagestep", "1"},
                                                   {"subpageurl2", "/news/<%fileid%>_<%step%>.html"}};
    const std::string pages = "<div class=pages><a href=\"2.html\">2</a><a href=\"3.html\">3</a></div>";
    const std::string region = ">>分页区域（<%content%>）：\n<a href=\"2.html\">2</a><a href=\"3.html\">3</a>" + end;
    const std::string links = ">>分页地址（<%fileid%>）：\n2.html\n3.html" + end;
    const std::string split = ">>网址分解分页地址（<%fileid%>）：\n123" + end;
    const std::string found = ">>“详情”的下级页面网址分析结果\nfileid：\np2.html\n" + end;
    // The map is taken by value, so the shared base column sets stay the same between cases.
    const auto with = [](std::map<std::string, std::string> columns, const std::string& column, const std::string& value) {
        columns[column] = value;
        return columns;
    };
    struct Case {
        std::string name;
        std::map<std::string, std::string> columns;
        std::vector<std::string> args;  // after the step
        std::string input;              // the page file, when not empty
        int exit_code;
        // A refused case may still print on stdout the steps it finished before the refusal, as
        // the paging-addresses and logic-paging cases show.
        std::string out, err;
    } cases[] = {
        {"page-rule", page, {"--name", "详情"}, "<p><a id=next href=\"p2.html\">下一页</a></p>", 0, found, ""},
        {"page-rule", page, {"--name", "详情"}, "<p>none</p>", 0, ">>“详情”的下级页面网址分析结果\n无数据" + end, ""},
        {"page-rule", with(page, "pagesrule", "<@详情@><a><%title%></a><@/详情@>"), {"--name", "详情"}, "x", 0,
         ">>错误：“详情”的下级页面网址规则无页面地址标记，规则无效\n", ""},
        {"page-rule", page, {"--name", "其他"}, "x", 3, "", "gwtool: “其他”无下级页面网址规则\n"},
        {"page-rule", page, {}, "x", 3, "", "gwtool: 请选择需要测试的页面\n"},
        {"page-rule", page, {"--name", "详情"}, " \r\n", 3, "", "gwtool: 没有输入用于测试的网页源代码\n"},
        {"page-address", page, {"--name", "详情"}, "<a id=next href=\"p2.html\">下一页</a>", 0,
         found + ">>“详情”的下级页面网址合成结果：\n/show/p2.html?all=1" + end, ""},
        {"page-address", with(page, "pagesurl", "<@详情@>/show/<%title%><@/详情@>"), {"--name", "详情"}, "x", 0,
         ">>错误：“详情”的下级页面网址合成规则无页面地址标记，规则无效\n", ""},
        {"paging-area", paging, {}, pages, 0, region, ""},
        {"paging-area", paging, {}, "<p>none</p>", 0, ">>分页区域（<%content%>）：\n无数据" + end, ""},
        {"paging-area", with(paging, "spfrompage", ""), {}, pages, 3, "", "gwtool: 未选择所属采集页\n"},
        {"paging-area", with(paging, "RLpage", "<div><%fileid%></div>"), {}, pages, 0,
         ">>错误：分页区域规则无区域标记，规则无效\n", ""},
        {"paging-links", paging, {}, pages, 0, region + links, ""},
        {"paging-links", paging, {}, "<p>none</p>", 0, ">>分页区域（<%content%>）：\n无数据" + end, ""},
        {"paging-addresses", paging, {}, pages, 0, region + links + ">>分页网址合成结果：\n/a/2.html\n/a/3.html" + end, ""},
        {"paging-addresses", with(paging, "URLpage", ""), {}, pages, 3, region + links, "gwtool: 未填写分页网址合成规则\n"},
        {"logic-split", logic, {"--url", "http://127.0.0.1/news/123.html"}, "", 0, split, ""},
        {"logic-split", logic, {"--url", "http://127.0.0.1/other.html"}, "", 0,
         ">>网址分解分页地址（<%fileid%>）：\n无数据" + end, ""},
        {"logic-paging", logic, {"--url", "http://127.0.0.1/news/123.html"}, "", 0,
         split + ">>分页网址合成结果部分预览：\n/news/123_01.html\n/news/123_02.html\n/news/123_03.html" + end, ""},
        {"logic-paging", with(logic, "subpagestart", "a"), {"--url", "http://127.0.0.1/news/123.html"}, "", 3, split,
         "gwtool: 分页增量起始编号必须为数字\n"},
        {"logic-paging", with(logic, "subpageend", ""), {"--url", "http://127.0.0.1/news/123.html"}, "", 3, split,
         "gwtool: 未填写分页增量结束编号\n"},
        {"cleaning", {{"zhengliname", "组一"}, {"zhengliitem", "<@组一@><%~%><%eq!=1-10%><%=%>0<%~%><@/组一@>"}},
         {"--name", "组一"}, "11", 0, ">>“组一”整理结果：\n0" + end, ""},
        {"cleaning", {{"zhengliname", "组一"}, {"zhengliitem", "<@组一@><%~%><%eq!=1-10%><%=%>0<%~%><@/组一@>"}},
         {"--name", "组一"}, "5", 0, ">>“组一”整理结果：\n5" + end, ""},
        {"cleaning", {{"zhengliname", "组一"}, {"zhengliitem", "<@组一@><%~%>b<%=%><%xyz%>B<%~%><@/组一@>"}},
         {"--name", "组一"}, "abc", 0, ">>“组一”整理结果：\naBc" + end, ""},
        {"cleaning", {}, {}, "x", 3, "", "gwtool: 请选择整理组\n"},
        {"files", {{"filedownsign", "src"}, {"filetype", "jpg"}, {"filedownurl", "down.php"}}, {},
         "<img src=\"http://127.0.0.1/a.jpg\"><img src=\"b.jpg\"><embed src='http://127.0.0.1/down.php?id=1'>"
         "<img src=\"http://127.0.0.1/a.jpg\">",
         0, ">>文件网址：\nhttp://127.0.0.1/a.jpg\nhttp://127.0.0.1/down.php?id=1" + end, ""},
        {"files", {{"filedownsign", "src"}, {"filetype", "jpg"}}, {}, "<img src=\"b.gif\">", 0, ">>文件网址：\n无数据" + end, ""},
    };
    // One input file is rewritten for each case. It is opened in binary mode so a CRLF input such
    // as " \r\n" reaches the tool unchanged.
    const std::string input = (dir.path() / "input.html").string();
    for (const auto& c : cases) {
        const std::string id = AddFieldRule(c.columns);
        std::vector<std::string> args{"test", id, c.name};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A case with empty input is given no --page, so the step has to take its page from --url.
        if (!c.input.empty()) {
            std::ofstream(input, std::ios::binary | std::ios::trunc) << c.input;
            args.insert(args.end(), {"--page", input});
        }
        args.insert(args.end(), {"--folder", folder});
        const auto r = RunProgram("gwtool", args);
        // The exit code, stdout and stderr are all compared exactly, so the "gwtool: " prefix and
        // the trailing newline are part of each expected message.
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << " " << c.out << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }

    // The preview of the logic paging addresses stops at 100.
    const auto preview = RunProgram("gwtool", {"test", AddFieldRule(with(logic, "subpageend", "500")), "logic-paging",
                                               "--url", "http://127.0.0.1/news/123.html", "--folder", folder});
    EXPECT_NE(preview.out.find("\n/news/123_01.html\n"), std::string::npos) << preview.out;
    EXPECT_NE(preview.out.find("\n/news/123_100.html\n" + kEq), std::string::npos) << preview.out;

    // The page at --url is fetched with the rule's settings.
    const auto r = RunProgram("gwtool", {"test", AddFieldRule(paging), "paging-links", "--url", http.Url("/paging.html"),
                                         "--folder", folder});
    // The served paging fragment has one link, so both the region and the link list hold just
    // "2.html".
    EXPECT_EQ(r.out, ">>分页区域（<%content%>）：\n<a href=\"2.html\">2</a>" + end + ">>分页地址（<%fileid%>）：\n2.html" + end);
}

// The data item test of a stored item prints what the window's item test shows for it.
TEST_F(GwtoolStepTest, ItemTestOnAPageFile) {
    // The item's rule and its flag string are stored in <@正文@> blocks in the userpara columns.
    const std::string id = AddRule("", "", "", "");
    {
        SQLite::Database db(folder + "/gw.db", SQLite::OPEN_READWRITE);
        db.exec("update rule_c set userparaname='正文', userpararule='<@正文@><b><%content%></b><@/正文@>', "
                "userparaflag='<@正文@>-1,0,0, ,0, ,0,-1,0,-1<@/正文@>' where id=" + id);
    }
    const std::string page = (dir.path() / "item.html").string();
    std::ofstream(page) << "<b>a,1</b> <b> b&amp;2 </b>";
    auto r = RunProgram("gwtool", {"test", id, "item", "--item", "正文", "--page", page, "--folder", folder});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The spaces around the second match are trimmed. The raw result is printed first with the
    // matches joined by "#-0-#", then the result with the entity decoded, and the cleaning step
    // reports that no cleaning group is linked.
    EXPECT_EQ(r.out, ">>“正文”数据项分析结果：\na,1#-0-#b&amp;2\n" + kEq + "\n\n>>“正文”数据项分析结果解码：\na,1#-0-#b&2\n" + kEq +
                         "\n\n>>“正文”数据项整理结果：\n未关联整理组\n");

    r = RunProgram("gwtool", {"test", id, "item", "--item", "作者", "--page", page, "--folder", folder});
    // An item name with no rule is refused with status 3 and a single message line.
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, "gwtool: “作者”数据项无采集规则，不采集本数据项\n");
}

}  // namespace
