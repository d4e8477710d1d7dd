// gleanwrightd --jobs: four workers share one store over fifty plans of a local site, and one of
// them is killed with SIGKILL in the middle. Every article is published exactly once, and the
// plan the dead worker held is taken over once its lease has lapsed. The store is the folder's
// gw.db, or the same store copied into the tests' PostgreSQL server and named by [store] url.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "store/connection.h"
#include "store/store_open.h"
#include "support/child_process.h"
#include "support/postgres_server.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_store.h"

namespace {

constexpr int kPlans = 50;
constexpr int kArticlesPerPlan = 2;
constexpr int kLeaseSeconds = 4;

// The store the workers share, read as they read it.
class SharedStore {
public:
    explicit SharedStore(const std::filesystem::path& folder) {
        std::string error;
        db_ = gw::store::OpenStore(folder, "", error);
        if (!db_) throw std::runtime_error(error);
    }
    // The first value of the first row, as text.
    std::string Text(const std::string& sql) {
        auto rows = db_->Query(sql);
        return rows.Next() ? rows.Text(0) : std::string();
    }
    // Every row's first two values.
    std::vector<std::pair<std::string, std::string>> Pairs(const std::string& sql) {
        std::vector<std::pair<std::string, std::string>> pairs;
        auto rows = db_->Query(sql);
        while (rows.Next()) pairs.emplace_back(rows.Text(0), rows.Text(1));
        return pairs;
    }

private:
    std::optional<gw::store::Connection> db_;
};

// The source site (a list page of two articles per plan) and the target's interface file, which
// counts what it was sent per title and answers the duplicate check truthfully.
class LocalSites {
public:
    LocalSites() {
        server.server().Get(R"(/p(\d+)/list.html)", [](const httplib::Request& request, httplib::Response& response) {
            const std::string plan = request.matches[1];
            std::string html = "<ul>";
            for (int i = 1; i <= kArticlesPerPlan; ++i)
                html += "<a href=\"a" + std::to_string(i) + ".html\">p" + plan + "-" + std::to_string(i) + "</a>";
            response.set_content(html + "</ul>", "text/html");
        });
        server.server().Get(R"(/p(\d+)/a(\d+).html)", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("<h1>p" + std::string(request.matches[1]) + "-" + std::string(request.matches[2]) +
                                     "</h1><div>正文</div>",
                                 "text/html");
        });
        const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            const std::string title = request.get_param_value("title");
            std::lock_guard lock(mutex);
            if (request.get_param_value("action") == "check") {
                response.set_content(posts.count(title) > 0 ? "1" : "0", "text/plain");
                return;
            }
            ++posts[title];
            response.set_content("1", "text/plain");
        };
        server.server().Get("/api.php", answer);
        server.server().Post("/api.php", answer);
        server.Start();
    }

    std::map<std::string, int> Posts() {
        std::lock_guard lock(mutex);
        return posts;
    }

    gwtest::TestHttpServer server;
    std::mutex mutex;
    std::map<std::string, int> posts;
};

// A program folder with fifty plans, each with a collection rule of its own list page, and one
// publish rule with a duplicate check; no pause between steps; leases that lapse in seconds.
std::filesystem::path MakeFolder(const gwtest::TempFolder& dir, LocalSites& sites) {
    auto folder = dir.path() / "gw";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(GW_BIN_DIR) / "gw.db", folder / "gw.db");
    std::ofstream(folder / "Gleanwright.ini") << "[store]\nlease_seconds=" << kLeaseSeconds << "\n";
    SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
    db.exec("update base set delaytime=0; insert into glist (g_id, g_name, g_type) values (1, 'g', 'plan');"
            "insert into rule_key (id, name) values (1, 'k')");
    SQLite::Statement post(db,
                           "insert into rule_post (id, name, URLchk, URLpost, ptitle, paralist, paralistvalue) "
                           "values (1, 'p', ?, ?, 'title', ?, ?)");
    post.bind(1, sites.server.Url("/api.php?action=check&title=<%title%>"));
    post.bind(2, sites.server.Url("/api.php?action=post"));
    post.bind(3, "title\r\ncontent");
    post.bind(4, "<@title@><[标题]><@/title@>\r\n<@content@><[正文]><@/content@>");
    post.exec();
    SQLite::Transaction transaction(db);
    for (int plan = 1; plan <= kPlans; ++plan) {
        SQLite::Statement rule(db,
                               "insert into rule_c (id, name, Urllist, RLlist, RLlisttitle, pagesname, pagesitem, "
                               "userpararule) values (?, ?, ?, '<ul><%content%></ul>', '<a href=\"<%fileid%>\">"
                               "<%title%></a>', 'p', '<@p@>标题\r\n正文<@/p@>', ?)");
        rule.bind(1, plan);
        rule.bind(2, "c" + std::to_string(plan));
        rule.bind(3, sites.server.Url("/p" + std::to_string(plan) + "/list.html"));
        rule.bind(4, "<@标题@><h1><%content%></h1><@/标题@><@正文@><div><%content%></div><@/正文@>");
        rule.exec();
        SQLite::Statement plan_row(db,
                                   "insert into plan (id, name, g_id, rulecj, rulemg, rulepost, plandelay) "
                                   "values (?, ?, 1, ?, 1, 1, 0)");
        plan_row.bind(1, plan);
        plan_row.bind(2, "plan" + std::to_string(plan));
        plan_row.bind(3, plan);
        plan_row.exec();
    }
    transaction.commit();
    return folder;
}

// The worker process ids the parent reported ("worker 2 (pid 1234) started").
std::set<std::string> WorkerPids(const std::string& output) {
    std::set<std::string> pids;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t pid = line.find("(pid ");
        if (line.find("[info] worker ") == std::string::npos || pid == std::string::npos ||
            !line.ends_with(") started"))
            continue;
        pids.insert(line.substr(pid + 5, line.size() - 9 - pid - 5));
    }
    return pids;
}

// Waits for the condition while reading what the workers write, so that a full pipe never holds
// them up.
template <typename Condition>
bool WaitFor(gwtest::ChildProcess& parent, Condition condition, std::chrono::seconds at_most) {
    const auto end = std::chrono::steady_clock::now() + at_most;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        parent.WaitForOutput("\x01never written", std::chrono::milliseconds(100));
    }
    return condition();
}

class Workers : public ::testing::TestWithParam<gwtest::StoreDatabase> {};

INSTANTIATE_TEST_SUITE_P(Stores, Workers,
                         ::testing::Values(gwtest::StoreDatabase::sqlite, gwtest::StoreDatabase::postgres),
                         gwtest::StoreDatabaseName);

TEST_P(Workers, FourWorkersPublishEveryArticleOnceAndTakeOverTheKilledWorkersPlan) {
    GW_SKIP_WITHOUT_STORE_DATABASE(GetParam());
    LocalSites sites;
    gwtest::TempFolder dir;
    const auto folder = MakeFolder(dir, sites);
    if (GetParam() == gwtest::StoreDatabase::postgres) {
        GW_SHARED_POSTGRES(server);
        const std::string url = server.NewDatabase("workers");
        // The delivered gw.db of a build folder may be of an older schema; the copy wants the current one.
        const auto upgraded = gwtest::RunProgram("gwtool", {"db", "upgrade", "--folder", folder.string()});
        ASSERT_EQ(upgraded.exit_code, 0) << upgraded.out << upgraded.err;
        const auto copied = gwtest::RunProgram("gwtool", {"db", "copy", "--to", url, "--folder", folder.string()});
        ASSERT_EQ(copied.exit_code, 0) << copied.out << copied.err;
        // gw.db is put aside: every worker must work the PostgreSQL store.
        std::filesystem::rename(folder / "gw.db", folder / "gw.db.copied");
        std::ofstream(folder / "Gleanwright.ini") << "[store]\nlease_seconds=" << kLeaseSeconds << "\nurl=" << url << "\n";
    }
    SharedStore db(folder);
    std::string plans;
    for (int plan = 1; plan <= kPlans; ++plan) plans += (plan > 1 ? "," : "") + std::to_string(plan);

    gwtest::ChildProcess parent("gleanwrightd", {"--folder", folder.string(), "--jobs", "4", "--plans", plans});
    ASSERT_TRUE(parent.WaitForOutput("worker 4 (pid")) << parent.output();
    const std::set<std::string> pids = WorkerPids(parent.output());
    ASSERT_EQ(pids.size(), 4U) << parent.output();

    // In the middle of the work: a worker that holds a plan dies without a word.
    ASSERT_TRUE(WaitFor(parent, [&] { return sites.Posts().size() >= 30; }, std::chrono::seconds(120))) << parent.output();
    std::string victim, victim_plan;
    ASSERT_TRUE(WaitFor(
        parent, [&] {
            for (const auto& [holder, plan] : db.Pairs("select holder, planid from plan_lease order by planid")) {
                const std::string pid = holder.substr(holder.rfind(':') + 1);
                if (pids.count(pid) == 0) continue;
                victim = pid;
                victim_plan = plan;
                return true;
            }
            return false;
        },
        std::chrono::seconds(30)));
    ASSERT_EQ(::kill(std::stoi(victim), SIGKILL), 0);
    const int interrupted = std::stoi(db.Text("select count(*) from list where errflag=11"));

    // The others finish the work, the dead worker's plan included once its lease lapsed.
    const int articles = kPlans * kArticlesPerPlan;
    const bool finished = WaitFor(
        parent, [&] {
            return sites.Posts().size() == static_cast<std::size_t>(articles) &&
                   db.Text("select count(*) from list where actionflag<>0") == std::to_string(articles);
        },
        std::chrono::seconds(240));
    EXPECT_TRUE(finished) << parent.output();
    EXPECT_EQ(parent.Stop(), 7) << parent.output();  // a worker was killed
    EXPECT_NE(parent.output().find("(pid " + victim + ") was killed by signal 9"), std::string::npos)
        << parent.output();

    // Four writers on one file wait for each other; none is ever refused the store.
    EXPECT_EQ(parent.output().find("数据库gw.db无法写入"), std::string::npos) << parent.output();
    for (const auto& [title, count] : sites.Posts()) EXPECT_EQ(count, 1) << title;
    EXPECT_EQ(db.Text("select count(*) from list"), std::to_string(articles));
    // Published, or found on the target by the duplicate check: only the article the kill may
    // have caught between its post and its outcome.
    EXPECT_EQ(db.Text("select count(*) from list where errflag not in (0, 1)"), "0");
    EXPECT_LE(std::stoi(db.Text("select count(*) from list where errflag=1")), interrupted);
    EXPECT_EQ(db.Text("select count(*) from list where planid=" + victim_plan + " and postflag=0 and errflag<>1"), "0");
    // The workers gave their leases up; on gw.db the killed one's were cleared at the end, on a
    // shared store (other machines' workers may be alive) they lapse instead.
    std::string held = "holder<>''";
    if (GetParam() == gwtest::StoreDatabase::postgres) held += " and holder not like '%:" + victim + "'";
    EXPECT_EQ(db.Text("select count(*) from plan_lease where " + held), "0");
}

}  // namespace
