// demo-site: a folder prepared by it collects the sample list page and the sample article's pages
// with gleanwrightd, and its interface file answers the duplicate check and takes GBK forms.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/gbk_form.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::ChildProcess;
using gwtest::RunProgram;

using gwtest::GbkFormValue;

// Starts demo-site on port 0, so the system picks a free port, and takes the base address from the
// line the site prints.
class DemoSite : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<ChildProcess>("demo-site", std::vector<std::string>{"--port", "0"});
        ASSERT_TRUE(server->WaitForOutput("/\n")) << server->output();
        const std::string& out = server->output();
        const std::size_t start = out.find("http://127.0.0.1:");
        ASSERT_NE(start, std::string::npos) << out;
        base = out.substr(start, out.find('\n', start) - start);
        port = std::stoi(base.substr(std::string("http://127.0.0.1:").size()));
    }
    std::string Query(const std::string& sql) {
        // Each query opens demo/gw.db read-only and returns the first column of the first row as
        // text.
        SQLite::Database db((folder.path() / "demo" / "gw.db").string(), SQLite::OPEN_READONLY);
        return db.execAndGet(sql).getString();
    }

    gwtest::TempFolder folder;
    std::unique_ptr<ChildProcess> server;
    std::string base;  // ends with "/"
    int port = 0;
};

TEST_F(DemoSite, APreparedFolderCollectsTheListAndAnArticlesPages) {
    const std::string demo = (folder.path() / "demo").string();
    const auto prepared = RunProgram("demo-site", {"prepare", "--folder", demo, "--base", base});
    ASSERT_EQ(prepared.exit_code, 0) << prepared.err;
    EXPECT_EQ(Query("select recplansel from base"), ",1");
    EXPECT_EQ(Query("select URLchk from rule_post"), base + "target/api.php?action=check&title=<%title%>");
    EXPECT_EQ(Query("select imgmarkfilename from rule_key"), demo + "/mark.png");
    // A second prepare must exit with 2 and leave the database it finds untouched.
    EXPECT_EQ(RunProgram("demo-site", {"prepare", "--folder", demo, "--base", base}).exit_code, 2)
        << "an existing gw.db is left alone";

    const auto list = RunProgram("gleanwrightd", {"--folder", demo, "--collect-list", "1"});
    ASSERT_EQ(list.exit_code, 0) << list.out << list.err;
    // The GBK list page decoded, relative addresses completed, the first list page only.
    EXPECT_EQ(Query("select count(*) from list where planid=1 and actionflag=0"), "4") << list.out;
    EXPECT_EQ(Query("select link from list where title='清河镇举办首届冬季农产品展销会'"),
              base + "news/2026/1206.html");
    // After one list step the stored list addresses appear in turned order, with list_2 first.
    EXPECT_EQ(Query("select Urllist from rule_c"),
              base + "news/list_2.html\r\n" + base + "news/list.html") << "the list addresses rotate";

    // The title queued first is read before the article step, and the step's output must contain
    // it.
    const std::string first = Query("select title from list order by id limit 1");
    const auto article = RunProgram("gleanwrightd", {"--folder", demo, "--process-article"});
    EXPECT_NE(article.out.find("执行：开始采集页面： " + base + "news/2026/1203.html"), std::string::npos)
        << article.out;
    EXPECT_NE(article.out.find("状态：采集页面完成"), std::string::npos) << article.out;
    EXPECT_NE(article.out.find(first), std::string::npos) << article.out;
}

TEST_F(DemoSite, TheInterfaceFileAnswersTheCheckAndTakesGbkForms) {
    httplib::Client client("127.0.0.1", port);
    // Posts a form-encoded body and returns the answer body, or a fixed text when no answer comes,
    // so a failed request shows up in the expectation.
    const auto ask = [&client](const std::string& path, const std::string& body) {
        const auto answer = client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
        return answer ? answer->body : std::string("(no answer)");
    };
    const auto form = GbkFormValue;
    const std::string title = form("老街修缮工程");
    // The duplicate check answers 0 before the post and 1 after it. A post without a title is
    // answered with "no title".
    EXPECT_EQ(ask("/target/api.php?action=check", "title=" + title), "0");
    EXPECT_EQ(ask("/target/api.php?action=post", "title=" + title + "&content=" + form("<p>正文 一段</p>") +
                                                     "&files=a.png%2Cb.png"),
              "1");
    EXPECT_EQ(ask("/target/api.php?action=check", "title=" + title), "1");
    EXPECT_EQ(ask("/target/api.php?action=post", "content=x"), "no title");

    const auto json = client.Get("/target/received.json");
    ASSERT_TRUE(json);
    // received.json holds the decoded values: the GBK form text appears as UTF-8, and %2C in files
    // appears as a comma.
    EXPECT_NE(json->body.find("\"title\":\"老街修缮工程\""), std::string::npos) << json->body;
    EXPECT_NE(json->body.find("\"content\":\"<p>正文 一段</p>\""), std::string::npos) << json->body;
    EXPECT_NE(json->body.find("\"files\":\"a.png,b.png\""), std::string::npos) << json->body;
    const auto page = client.Get("/target/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<h2>老街修缮工程</h2>"), std::string::npos);
}

}  // namespace
