// gleanwrightd: its start checks as a program, one running copy per folder.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <csignal>
#include <memory>
#include <thread>
#include <sstream>
#include <vector>

#include "support/child_process.h"
#include "support/one_plan_folder.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::ChildProcess;
using gwtest::RunProgram;

// The daemon prints this once it has started; runs wait for it before starting a second copy or
// stopping.
constexpr const char* kReady = "ready in ";

// A program folder holding a copy of the delivered database, then the statements.
std::filesystem::path MakeFolder(const gwtest::TempFolder& dir, const std::string& name, const std::string& sql = "") {
    // Each name can be used only once per TempFolder, because copy_file with default options
    // throws when gw.db already exists.
    auto folder = dir.path() / name;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(GW_BIN_DIR) / "gw.db", folder / "gw.db");
    if (!sql.empty()) {
        SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
        // sql may hold several statements separated by semicolons, and exec runs them all.
        db.exec(sql);
    }
    return folder;
}

// Returns the first column of the first row as text, for comparison with a string.
std::string Query(const std::filesystem::path& db_file, const std::string& sql) {
    SQLite::Database db(db_file.string(), SQLite::OPEN_READONLY);
    return db.execAndGet(sql).getString();
}

// Two folders each get their own daemon: both must reach ready and both must stop with exit code
// 0.
TEST(Gleanwrightd, TwoFoldersRunSideBySide) {
    gwtest::TempFolder dir;
    ChildProcess a("gleanwrightd", {"--folder", MakeFolder(dir, "a").string()});
    ChildProcess b("gleanwrightd", {"--folder", MakeFolder(dir, "b").string()});
    ASSERT_TRUE(a.WaitForOutput(kReady)) << a.output();
    ASSERT_TRUE(b.WaitForOutput(kReady)) << b.output();
    EXPECT_EQ(a.Stop(), 0) << a.output();
    EXPECT_EQ(b.Stop(), 0) << b.output();
}

TEST(Gleanwrightd, ASecondCopyInTheSameFolderIsRefusedHoweverTheFolderIsSpelled) {
    gwtest::TempFolder dir;
    const auto folder = MakeFolder(dir, "gw");
    const auto link = dir.path() / "link";
    // The symlink gives the same folder a different spelling for the last of the four attempts
    // below.
    std::filesystem::create_directory_symlink(folder, link);
    ChildProcess first("gleanwrightd", {"--folder", folder.string()});
    ASSERT_TRUE(first.WaitForOutput(kReady)) << first.output();

    // All four second copies are started before any is waited on. Each must exit with 2 and print
    // both refusal lines.
    std::vector<std::unique_ptr<ChildProcess>> seconds;
    for (const std::string& spelling :
         {folder.string(), folder.string() + "/./", folder.string() + "//", link.string()}) {
        seconds.push_back(
            std::make_unique<ChildProcess>("gleanwrightd", std::vector<std::string>{"--folder", spelling, "--once"}));
    }
    for (const auto& second : seconds) {
        EXPECT_EQ(second->Wait(), 2) << second->output();
        EXPECT_NE(second->output().find("[status] 程序不能重复执行，Gleanwright启动失败"), std::string::npos);
        EXPECT_NE(second->output().find("[message] 程序不能重复执行，请复制程序文件夹到他处另行执行"),
                  std::string::npos);
    }
    EXPECT_EQ(first.Stop(), 0) << first.output();
    // Once the first copy has stopped, a run through the link succeeds, so the refusal holds only
    // while a copy is running.
    EXPECT_EQ(RunProgram("gleanwrightd", {"--folder", link.string(), "--once"}).exit_code, 0);
}

TEST(Gleanwrightd, AMissingDatabaseStopsTheStart) {
    gwtest::TempFolder dir;
    // An empty folder has no gw.db: the start ends with exit code 2, the status on standard output
    // and the reason on standard error.
    const auto r = RunProgram("gleanwrightd", {"--folder", dir.path().string(), "--once"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find("数据库文件丢失，Gleanwright启动失败"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("程序文件夹中缺少数据库文件gw.db"), std::string::npos) << r.err;
}

TEST(Gleanwrightd, ALeftOverBackupIsRestoredAndUpgraded) {
    gwtest::TempFolder dir;
    // The live gw.db holds the plan 'half', and the backup holds the plan 'before'; both carry
    // version 2.5.
    const auto folder = MakeFolder(dir, "gw", "update base set softver='2.5'; insert into plan (name) values ('half')");
    const auto saved =
        MakeFolder(dir, "saved", "update base set softver='2.5'; insert into plan (name) values ('before')");
    std::filesystem::copy_file(saved / "gw.db", folder / "gwdb.bak");

    const auto r = RunProgram("gleanwrightd", {"--folder", folder.string(), "--once"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("gwdb.bak left by an unfinished upgrade restored over gw.db"), std::string::npos) << r.out;
    // base has one row, so the cross join concatenates that row's version with every plan name.
    // "2.6 before" means the backup replaced the database, was upgraded, and 'half' is gone.
    EXPECT_EQ(Query(folder / "gw.db", "select softver || ' ' || group_concat(name) from base, plan"), "2.6 before");
    EXPECT_FALSE(std::filesystem::exists(folder / "gwdb.bak"));
}

TEST(Gleanwrightd, AnAutomaticStartResumesTheTickedPlansAndKeepsThemAtItsClose) {
    gwtest::TempFolder dir;
    const auto folder = MakeFolder(
        dir, "gw",
        "update base set recplansel=',3,12', delaytime=0; insert into glist (g_id, g_name, g_type) values (1, 'g', "
        "'plan'); insert into plan(id, name, g_id, plandelay) values (3, 'a', 1, 0), (12, 'b', 1, 0)");
    // The ini file is written fresh with plan 12 as the current plan before the run.
    std::ofstream(folder / "Gleanwright.ini") << "[base]\ncurplanid=12\n";
    const auto r = RunProgram("gleanwrightd", {"--folder", folder.string(), "--once"});
    // The plans have no collection rule: their list steps fail, and the status says so.
    ASSERT_EQ(r.exit_code, 5) << r.out << r.err;
    EXPECT_NE(r.out.find("list steps failed 2; plans not worked: 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ticked plans: 3,12"), std::string::npos) << r.out;
    EXPECT_EQ(Query(folder / "gw.db", "select recplansel from base"), ",3,12");
    std::ifstream ini(folder / "Gleanwright.ini");
    const std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_NE(text.find("curplanid=12"), std::string::npos) << text;
    EXPECT_NE(text.find("softname=gleanwrightd"), std::string::npos) << text;
}

TEST(Gleanwrightd, HelpVersionAndBadArguments) {
    auto r = RunProgram("gleanwrightd", {"--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("--once"), std::string::npos);
    r = RunProgram("gleanwrightd", {"--version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "gleanwrightd v2.6\n");
    // An unknown option and --folder with no value are argument errors (1); a folder that does not
    // exist is a start failure (2).
    EXPECT_EQ(RunProgram("gleanwrightd", {"--bogus"}).exit_code, 1);
    EXPECT_EQ(RunProgram("gleanwrightd", {"--folder"}).exit_code, 1);
    gwtest::TempFolder dir;
    EXPECT_EQ(RunProgram("gleanwrightd", {"--folder", (dir.path() / "missing").string(), "--once"}).exit_code, 2);
}

}  // namespace

// Steps by hand against a source site on 127.0.0.1.
namespace {

class GleanwrightdSteps : public ::testing::Test {
protected:
    void SetUp() override {
        // The list page links two relative article addresses; both articles share one page, and
        // any other path gets 404.
        server.server().Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/list.html") {
                response.set_content("<ul><a href=\"a1.html\">一</a><a href=\"a2.html\">二</a></ul>", "text/html");
            } else if (request.path == "/a1.html" || request.path == "/a2.html") {
                response.set_content("<h1>标题</h1><div>正文</div>", "text/html");
            } else {
                response.status = 404;
            }
        });
        server.Start();
        folder = MakeFolder(dir, "gw");
        // The one plan points its list at this server's list page.
        gwtest::WriteOnePlan(folder / "gw.db", server.Url("/list.html"));
    }

    gwtest::TempFolder dir;
    std::filesystem::path folder;
    gwtest::TestHttpServer server;
};

TEST_F(GleanwrightdSteps, ListStepStoresOnceAndArticleStepShowsItsPanes) {
    auto r = RunProgram("gleanwrightd", {"--folder", folder.string(), "--collect-list", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[info] 状态：采集列表结束，入库数量：2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[codeview] 列表网页源文件："), std::string::npos) << r.out;
    // No escape character may appear in the output.
    EXPECT_EQ(r.out.find('\033'), std::string::npos);
    // A second list step over the same page stores nothing new, so the table still has two rows.
    r = RunProgram("gleanwrightd", {"--folder", folder.string(), "--collect-list", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("入库数量：0"), std::string::npos) << r.out;
    EXPECT_EQ(Query(folder / "gw.db", "select count(*) from list"), "2");

    // The article reaches publishing, where nobody answers: errflag 9, and back to the queue for
    // a later attempt, since a target that is down may come back.
    r = RunProgram("gleanwrightd", {"--folder", folder.string(), "--process-article"});
    // Exit code 1: one article is worked and fails at publishing, but both rows stay queued
    // (actionflag 0), and only that one row has errflag 9 and one try.
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("[codeview_fx] >>正文数据项分析结果："), std::string::npos) << r.out;
    EXPECT_EQ(Query(folder / "gw.db", "select count(*) from list where actionflag=0"), "2");
    EXPECT_EQ(Query(folder / "gw.db", "select count(*) from list where errflag=9 and tries=1"), "1");

    r = RunProgram("gleanwrightd", {"--folder", folder.string(), "--process-article", "99"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("[info] 未找到该文章"), std::string::npos) << r.out;

    // --collect-list without a plan number is an argument error.
    r = RunProgram("gleanwrightd", {"--folder", folder.string(), "--collect-list"});
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace

// The log of the automation loop: the work log alone, other panes only when asked for and cut.
namespace {

class GleanwrightdLog : public GleanwrightdSteps {
protected:
    void SetUp() override {
        GleanwrightdSteps::SetUp();
        SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
        // A zero delay and group 1 for the plan let a --once run with --plans 1 choose and work
        // the plan at once.
        db.exec("update base set delaytime=0; insert into glist (g_id, g_name, g_type) values (1, 'g', 'plan');"
                "update plan set plandelay=0, g_id=1");
    }

    gwtest::ProgramResult Once(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"--folder", folder.string(), "--plans", "1", "--once"};
        // Extra arguments are appended after --once.
        args.insert(args.end(), more.begin(), more.end());
        return RunProgram("gleanwrightd", args);
    }
};

TEST_F(GleanwrightdLog, OnceWritesTheWorkLogWithTimesAndPanesOnlyWhenAskedCut) {
    auto r = Once();
    EXPECT_EQ(r.out.find("[codeview"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("<ul>"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("<h1>"), std::string::npos) << r.out;
    // The status line's transfer states are no events of the work.
    EXPECT_EQ(r.out.find("[status] 正在接收数据"), std::string::npos) << r.out;
    // Every line: its time, its tag, its text; no blank lines, no lines of a bare time.
    std::istringstream lines(r.out);
    int count = 0;
    // Each line starts with 19 characters of time, followed by " [" so that the first '[' sits at
    // index 20. The text after the tag must not begin with '2', which would be a second time
    // stamp.
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_GT(line.size(), 21U) << line;
        EXPECT_EQ(line.substr(19, 2), " [") << line;
        EXPECT_EQ(line.find('['), 20U) << line;
        EXPECT_NE(line.substr(line.find("] ") + 2, 1), "2") << line;  // no bare time after the tag
    }
    EXPECT_GT(count, 3);

    // Appending panetextmax=12 cuts pane text after its first 12 characters, "<ul><a href=",
    // followed by a count of what was left out; the list's closing </ul> must not appear.
    std::ofstream(folder / "Gleanwright.ini", std::ios::app) << "[log]\npanetextmax=12\n";
    r = Once({"--panes", "all"});
    EXPECT_NE(r.out.find("[codeview] <ul><a href= ... [45 more characters left out]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" more characters left out]"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("</ul>"), std::string::npos) << r.out;

    // Asking only for codeview_post hides codeview lines, and an unknown pane name is an argument
    // error.
    r = Once({"--panes", "codeview_post"});
    EXPECT_EQ(r.out.find("[codeview] "), std::string::npos) << r.out;
    EXPECT_EQ(Once({"--panes", "nosuch"}).exit_code, 1);
}

TEST_F(GleanwrightdLog, SummaryCountsFailuresByKindAndAsJson) {
    // Both articles reach publishing, where nobody answers.
    auto r = Once({"--json"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("to be tried again: 2; list steps failed 0; failed articles by kind: publish 2"),
              std::string::npos)
        << r.out;
    // The JSON summary is the line that starts with '{'; it is parsed from after that newline up
    // to the next one.
    const std::size_t brace = r.out.find("\n{");
    ASSERT_NE(brace, std::string::npos) << r.out;
    const auto json = nlohmann::json::parse(r.out.substr(brace + 1, r.out.find('\n', brace + 1) - brace - 1));
    EXPECT_EQ(json.at("collected"), 2);
    EXPECT_EQ(json.at("waiting"), 2);
    EXPECT_EQ(json.at("list_failures"), 0);
    EXPECT_EQ(json.at("failed_by_kind").at("publish"), 2);
    EXPECT_EQ(json.at("plans_not_worked"), 0);

    // A list page that cannot be fetched: counted, and the plan could not be worked.
    SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
    db.exec("update rule_c set Urllist='http://127.0.0.1:1/list.html'");
    r = Once({"--json"});
    EXPECT_EQ(r.exit_code, 5) << r.out;
    EXPECT_NE(r.out.find("; list steps failed 1; plans not worked: 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"list_failures\":1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"plans_not_worked\":1"), std::string::npos) << r.out;

    // No plan could be chosen at all: not one list step.
    db.exec("update plan set g_id=0");
    EXPECT_EQ(Once().exit_code, 5);
}

TEST_F(GleanwrightdLog, StatusListsTheTickedPlansFromTheDatabase) {
    Once();  // ticks plan 1 at its close; both articles wait for another attempt
    {
        SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
        // Two published rows are added, one dated now and one a day back; only the first counts as
        // published today.
        db.exec("insert into list (planid, title, link, actionflag, errflag, postflag, posttime) values "
                "(1, 'today', 'x', 1, 0, 1, datetime('now', 'localtime')), "
                "(1, 'yesterday', 'y', 1, 0, 1, datetime('now', 'localtime', '-1 day'))");
    }
    auto r = RunProgram("gleanwrightd", {"--folder", folder.string(), "--status"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // rfind with position 0 matches only at the start, so the output must begin with plan 1's
    // line.
    EXPECT_EQ(r.out.rfind("plan 1 plan: queue 2, published today 1, last run 20", 0), 0U) << r.out;
    EXPECT_NE(r.out.find("failed with errflag 9"), std::string::npos) << r.out;

    // Plan 7 does not exist and is still listed, named "(no such plan)".
    r = RunProgram("gleanwrightd", {"--folder", folder.string(), "--status", "--json", "--plans", "1,7"});
    const auto json = nlohmann::json::parse(r.out);
    ASSERT_EQ(json.at("plans").size(), 2U) << r.out;
    EXPECT_EQ(json["plans"][0].at("queue"), 2);
    EXPECT_EQ(json["plans"][0].at("published_today"), 1);
    EXPECT_EQ(json["plans"][1].at("name"), "(no such plan)");

    // A list step that failed is the last error, with the line that said why.
    SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
    db.exec("update rule_c set Urllist='http://127.0.0.1:1/list.html'");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Once();
    r = RunProgram("gleanwrightd", {"--folder", folder.string(), "--status"});
    EXPECT_NE(r.out.find(" list step: "), std::string::npos) << r.out;

    // A folder that does not exist gives exit code 2 here as well.
    EXPECT_EQ(RunProgram("gleanwrightd", {"--folder", (dir.path() / "none").string(), "--status"}).exit_code, 2);
}

TEST_F(GleanwrightdLog, SighupBetweenStepsTakesTheNewDelayBetweenPlans) {
    {
        SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
        // An hour between plans keeps the loop waiting before its first list step.
        db.exec("update base set delaytime=3600, recplansel=',1'");
    }
    ChildProcess loop("gleanwrightd", {"--folder", folder.string()});
    // The loop waits an hour before its first list step.
    ASSERT_TRUE(loop.WaitForOutput("状态：等待下一个操作")) << loop.output();
    // No list step may begin within 3 seconds while the hour-long delay applies.
    EXPECT_FALSE(loop.WaitForOutput("执行：采集目录开始", std::chrono::seconds(3))) << loop.output();
    {
        SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
        db.exec("update base set delaytime=1");
    }
    // After the delay is lowered to 1 in the database, SIGHUP must reload it and the list step
    // must begin within 15 seconds.
    loop.Signal(SIGHUP);
    ASSERT_TRUE(loop.WaitForOutput("reloaded settings and plans (SIGHUP)")) << loop.output();
    EXPECT_TRUE(loop.WaitForOutput("执行：采集目录开始", std::chrono::seconds(15))) << loop.output();
    EXPECT_EQ(loop.Stop(), 0) << loop.output();
}

TEST_F(GleanwrightdLog, UnderTheJournalLinesCarryTheirLevel) {
    // JOURNAL_STREAM is set only around this run and removed after it, so later runs print their
    // times again.
    setenv("JOURNAL_STREAM", "8:1234", 1);
    const auto r = Once({"--panes", "codeview"});
    unsetenv("JOURNAL_STREAM");
    EXPECT_NE(r.out.find("<6>[info] "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<7>[codeview] "), std::string::npos) << r.out;
    // The publish target does not answer: an error line.
    EXPECT_NE(r.out.find("<3>[info] "), std::string::npos) << r.out;
    // Under the journal no line after the first begins with a time; levels 6, 7 and 3 mark info,
    // codeview and the publishing error.
    EXPECT_EQ(r.out.find("\n2"), std::string::npos) << r.out;
}

}  // namespace

// Back to back: with [engine] back_to_back=1 and a plan interval of 0 the next article is fetched
// as soon as the previous step ends; without it, one article per one-second tick.
namespace {

class GleanwrightdBackToBack : public GleanwrightdLog {
protected:
    void SetUp() override {
        // The list links kArticles pages b0 to b3. Every article request records its time under
        // the mutex, because the handler runs on the server's threads while ShortestGap reads the
        // times.
        site.server().Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/list.html") {
                std::string list = "<ul>";
                for (int n = 0; n < kArticles; ++n) list += "<a href=\"b" + std::to_string(n) + ".html\">篇</a>";
                response.set_content(list + "</ul>", "text/html");
                return;
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                fetched.push_back(std::chrono::steady_clock::now());
            }
            response.set_content("<h1>标题</h1><div>正文</div>", "text/html");
        });
        site.Start();
        // The base SetUp starts the other server and writes the plan; the plan's list is then
        // pointed at this site instead.
        GleanwrightdLog::SetUp();
        SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
        SQLite::Statement rule(db, "update rule_c set Urllist=?");
        rule.bind(1, site.Url("/list.html"));
        rule.exec();
    }

    // The shortest gap between two article fetches of a --once run over a fresh queue.
    std::chrono::milliseconds ShortestGap(const std::string& ini_text) {
        // The ini file is replaced and the list emptied, so each call starts from the same four
        // fresh articles.
        std::ofstream(folder / "Gleanwright.ini") << ini_text;
        SQLite::Database((folder / "gw.db").string(), SQLite::OPEN_READWRITE).exec("delete from list");
        fetched.clear();
        const auto r = Once();
        EXPECT_EQ(r.exit_code, 0) << r.out;
        const std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(fetched.size(), static_cast<std::size_t>(kArticles)) << r.out;
        // Starting at the maximum makes any real gap smaller. Example: fetches at 0, 5, 9 and 1010
        // ms give 4 ms; fewer than two fetches leave the maximum.
        auto shortest = std::chrono::milliseconds::max();
        for (std::size_t i = 1; i < fetched.size(); ++i)
            shortest = std::min(shortest,
                                std::chrono::duration_cast<std::chrono::milliseconds>(fetched[i] - fetched[i - 1]));
        return shortest;
    }

    static constexpr int kArticles = 4;
    gwtest::TestHttpServer site;
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> fetched;
};

TEST_F(GleanwrightdBackToBack, ArticlesFollowEachOtherAtOnceOnlyWhenSwitchedOn) {
    // Each step takes milliseconds here; a tick between two articles would take a second.
    EXPECT_LT(ShortestGap("[engine]\nback_to_back=1\n"), std::chrono::milliseconds(500));
    // The limits of 500 and 800 ms leave room on both sides of the one-second tick.
    EXPECT_GE(ShortestGap("[engine]\nback_to_back=0\n"), std::chrono::milliseconds(800));
}

}  // namespace
