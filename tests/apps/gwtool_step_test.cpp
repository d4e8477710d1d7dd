// gwtool test: a collection rule's list tests against a site in the test, and on a page file.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::RunProgram;

const std::string kEq(88, '=');
const std::string kDash(88, '-');
constexpr const char* kList =
    "<html><ul id=list><li><a href=\"a/1.html\">First</a></li>\n<li><a href=\"/b/2.html\">Second</a></li></ul></html>";

class GwtoolStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        http.server().Get("/list/index.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kList, "text/html");
        });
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
        SQLite::Database db(folder + "/gw.db", SQLite::OPEN_READWRITE);
        SQLite::Statement insert(db, "insert into rule_c(name,Urllist,RLlist,RLlisttitle,Urlfile) values(?,?,?,?,?)");
        insert.bind(1, "r" + std::to_string(++rules));
        insert.bind(2, urllist);
        insert.bind(3, region);
        insert.bind(4, entries);
        insert.bind(5, compose);
        insert.exec();
        return std::to_string(db.getLastInsertRowid());
    }

    std::string PageBlock() const { return std::string("列表网页源文件：\n") + kList + "\n\n" + kEq + "\n\n"; }
    std::string Head(const std::string& url) const { return ">>列表网址：\n" + url + "\n" + kEq + "\n\n"; }

    gwtest::TestHttpServer http;
    gwtest::TempFolder dir;
    std::string folder;
    int rules = 0;
};

TEST_F(GwtoolStepTest, ListTestsPrintEveryIntermediateResult) {
    const std::string list = http.Url("/list/index.html");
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
    for (const auto& c : cases) {
        const std::string id = AddRule(c.urllist, c.rlist, c.entries, c.compose);
        const auto r = RunProgram("gwtool", {"test", id, c.step, "--folder", folder});
        EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

TEST_F(GwtoolStepTest, PageFileAndUrlStandForTheListPageAndTheListIsNotRotated) {
    const std::string urllist = "http://127.0.0.1:1/never\r\nhttp://127.0.0.1:1/second";
    const std::string id = AddRule(urllist, "", "<a href=\"<%fileid%>\"><%title%></a>", "");
    const std::string page = (dir.path() / "page.html").string();
    std::ofstream(page) << "<a href=\"x.html\">X</a>";
    auto r = RunProgram("gwtool", {"test", id, "entries", "--page", page, "--folder", folder});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, Head("http://127.0.0.1:1/never") + "列表网页源文件：\n<a href=\"x.html\">X</a>\n\n" + kEq +
                         "\n\n>>警告：未设置列表区域规则！\n>>列表分析结果：\n" + kDash +
                         "\n0.\n文章地址（<%fileid%>）：\nx.html\n文章标题（<%title%>）：\nX\n" + kEq + "\n\n");

    r = RunProgram("gwtool", {"test", id, "area", "--url", http.Url("/list/index.html"), "--folder", folder});
    EXPECT_EQ(r.out, Head(http.Url("/list/index.html")) + PageBlock() + ">>警告：未设置列表区域规则！\n");

    SQLite::Database db(folder + "/gw.db");
    EXPECT_EQ(db.execAndGet("select Urllist from rule_c where id=" + id).getString(), urllist);

    EXPECT_EQ(RunProgram("gwtool", {"test", id, "paging", "--folder", folder}).exit_code, 1);
    EXPECT_EQ(RunProgram("gwtool", {"test", "999", "area", "--folder", folder}).exit_code, 3);
}

// The data item test of a stored item prints what the window's item test shows for it.
TEST_F(GwtoolStepTest, ItemTestOnAPageFile) {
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
    EXPECT_EQ(r.out, ">>“正文”数据项分析结果：\na,1#-0-#b&amp;2\n" + kEq + "\n\n>>“正文”数据项分析结果解码：\na,1#-0-#b&2\n" + kEq +
                         "\n\n>>“正文”数据项整理结果：\n未关联整理组\n");

    r = RunProgram("gwtool", {"test", id, "item", "--item", "作者", "--page", page, "--folder", folder});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, "gwtool: “作者”数据项无采集规则，不采集本数据项\n");
}

}  // namespace
