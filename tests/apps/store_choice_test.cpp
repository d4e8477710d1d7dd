// A PostgreSQL store chosen by Gleanwright.ini's [store] url or by --database: the programs work it,
// gwtool db upgrade brings it up, and one that cannot be reached is refused with the reason but
// without the address's password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <atomic>


#include "store/plan_lease.h"
#include "store/postgres_connection.h"
#include "store/store_open.h"
#include "support/one_plan_folder.h"
#include "support/http_server.h"
#include "support/postgres_server.h"
#include "support/run_program.h"
#include "support/spawn.h"
#include "support/temp_folder.h"

namespace {

using gwtest::RunProgram;

// Port 1 of this machine: nothing listens there, nothing is contacted.
constexpr const char* kUnreachable = "postgresql://gw:secret@127.0.0.1:1/gw";

// A new folder whose store is copied into a new database of the server; its address.
std::string FolderOnPostgres(gwtest::PostgresServer& server, const gwtest::TempFolder& dir, const std::string& name) {
    const std::string folder = dir.path().string();
    EXPECT_EQ(RunProgram("gwtool", {"db", "init", "--folder", folder}).exit_code, 0);
    std::string url = server.NewDatabase(name);
    const auto copied = RunProgram("gwtool", {"db", "copy", "--to", url, "--folder", folder});
    EXPECT_EQ(copied.exit_code, 0) << copied.out << copied.err;
    return url;
}

TEST(StoreChoice, GleanwrightdWorksAPostgresStoreChosenByTheIniOrTheOption) {
    GW_SHARED_POSTGRES(server);
    gwtest::TempFolder dir;
    const std::string folder = dir.path().string();
    const std::string url = FolderOnPostgres(server, dir, "choice_daemon");
    // gw.db is gone: only the PostgreSQL store can answer.
    std::filesystem::remove(dir.path() / "gw.db");
    std::string error;
    auto pg = gw::store::PostgresConnection::Open(url, error);
    ASSERT_TRUE(pg) << error;
    pg->Run("insert into plan (name) values ('on the server')");

    struct Case {
        const char* ini_url;
        std::vector<std::string> extra;
    };
    for (const Case& c : {Case{"yes", {}}, Case{"", {"--database", url}}}) {
        SCOPED_TRACE(*c.ini_url ? "[store] url" : "--database");
        dir.Write("Gleanwright.ini", *c.ini_url ? "[store]\nurl=" + url + "\n" : "");
        std::vector<std::string> status{"--status", "--plans", "1", "--folder", folder};
        status.insert(status.end(), c.extra.begin(), c.extra.end());
        const auto shown = RunProgram("gleanwrightd", status);
        EXPECT_EQ(shown.exit_code, 0) << shown.out << shown.err;
        EXPECT_NE(shown.out.find("plan 1 on the server: queue 0"), std::string::npos) << shown.out << shown.err;

        std::vector<std::string> once{"--once", "--folder", folder};
        once.insert(once.end(), c.extra.begin(), c.extra.end());
        const auto ran = RunProgram("gleanwrightd", once);
        EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
        EXPECT_NE(ran.out.find("summary:"), std::string::npos) << ran.out << ran.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gw.db"));
}

// A step by hand on a shared store works its plan only under the plan's lease: while another
// machine's worker holds it, the step is refused and touches neither the site nor the articles.
TEST(StoreChoice, AStepByHandOnAPostgresStoreWaitsForThePlansLease) {
    GW_SHARED_POSTGRES(server);
    gwtest::TempFolder dir;
    const std::string folder = dir.path().string();
    std::atomic<int> fetched{0};
    gwtest::TestHttpServer site;
    site.server().Get(R"(/.*)", [&fetched](const httplib::Request& request, httplib::Response& response) {
        ++fetched;
        if (request.path == "/list.html") {
            response.set_content("<ul><a href=\"a1.html\">一</a><a href=\"a2.html\">二</a></ul>", "text/html");
        } else {
            response.set_content("<h1>标题</h1><div>正文</div>", "text/html");
        }
    });
    site.Start();
    ASSERT_EQ(RunProgram("gwtool", {"db", "init", "--folder", folder}).exit_code, 0);
    gwtest::WriteOnePlan(dir.path() / "gw.db", site.Url("/list.html"));
    const std::string url = server.NewDatabase("step_by_hand_lease");
    const auto copied = RunProgram("gwtool", {"db", "copy", "--to", url, "--folder", folder});
    ASSERT_EQ(copied.exit_code, 0) << copied.out << copied.err;
    std::filesystem::remove(dir.path() / "gw.db");
    std::string error;
    auto store = gw::store::OpenStore(dir.path(), url, error);
    ASSERT_TRUE(store) << error;
    const auto count = [&store](const char* sql) {
        auto query = store->Query(sql);
        return query.Next() ? query.Text(0) : std::string();
    };

    const std::string other = "other-machine:4242";
    struct Case {
        std::vector<std::string> step;
        const char* worked;  // what the step leaves once it may run
    };
    const Case cases[] = {
        {{"--collect-list", "1"}, "select count(*) from list where planid=1"},
        {{"--process-article"}, "select count(*) from list where tries=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step[0]);
        std::vector<std::string> args{"--folder", folder, "--database", url};
        args.insert(args.end(), c.step.begin(), c.step.end());

        ASSERT_TRUE(gw::store::TakePlanLease(*store, 1, other, gw::store::LeaseClock(), 600));
        const int before = fetched.load();
        const auto refused = RunProgram("gleanwrightd", args);
        EXPECT_EQ(refused.exit_code, 1) << refused.out << refused.err;
        EXPECT_NE(refused.err.find("plan 1 is worked by another worker (" + other + ")"), std::string::npos)
            << refused.err;
        EXPECT_EQ(fetched.load(), before);
        EXPECT_EQ(count(c.worked), "0");
        EXPECT_EQ(gw::store::PlanLeaseHolder(*store, 1, gw::store::LeaseClock()), other);

        gw::store::ReleasePlanLease(*store, 1, other, gw::store::LeaseClock());
        const auto ran = RunProgram("gleanwrightd", args);
        EXPECT_GT(fetched.load(), before) << ran.out << ran.err;
        EXPECT_NE(count(c.worked), "0") << ran.out << ran.err;
        EXPECT_EQ(gw::store::PlanLeaseHolder(*store, 1, gw::store::LeaseClock()), std::nullopt);
    }
    EXPECT_EQ(count("select count(*) from list"), "2");
}

TEST(StoreChoice, AStoreOfAnOlderSchemaIsRefusedUntilGwtoolUpgradesIt) {
    GW_SHARED_POSTGRES(server);
    gwtest::TempFolder dir;
    const std::string folder = dir.path().string();
    const std::string url = FolderOnPostgres(server, dir, "choice_upgrade");
    std::string error;
    auto pg = gw::store::PostgresConnection::Open(url, error);
    ASSERT_TRUE(pg) << error;
    pg->Run("drop table plan_lease");

    dir.Write("Gleanwright.ini", "[store]\nurl=" + url + "\n");
    const auto upgraded = RunProgram("gwtool", {"db", "upgrade", "--folder", folder});
    EXPECT_EQ(upgraded.exit_code, 0) << upgraded.out << upgraded.err;
    EXPECT_NE(upgraded.out.find("table plan_lease added"), std::string::npos) << upgraded.out;
    EXPECT_EQ(pg->Run("select count(*) from plan_lease").Text(0, 0), "0");

    pg->Run("update base set softver = '2.5.9'");
    const auto refused = RunProgram("gleanwrightd", {"--once", "--folder", folder});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE((refused.out + refused.err).find("gwtool db upgrade"), std::string::npos) << refused.out << refused.err;
    // Below the first schema a PostgreSQL store ever had, gwtool refuses too, and changes nothing.
    const auto too_old = RunProgram("gwtool", {"db", "upgrade", "--database", url});
    EXPECT_EQ(too_old.exit_code, 3) << too_old.out << too_old.err;
    EXPECT_EQ(pg->Run("select softver from base").Text(0, 0), "2.5.9");
}

TEST(StoreChoice, AStoreThatCannotBeReachedIsRefusedWithoutItsPassword) {
    gwtest::TempFolder dir;
    const std::string folder = dir.path().string();
    ASSERT_EQ(RunProgram("gwtool", {"db", "init", "--folder", folder}).exit_code, 0);
    struct Case {
        std::string ini;
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {std::string("[store]\nurl = ") + kUnreachable + "\n", {"--once", "--folder", folder},
         "cannot connect to the PostgreSQL store"},
        {"", {"--once", "--folder", folder, "--database", kUnreachable}, "cannot connect to the PostgreSQL store"},
        {"", {"--status", "--folder", folder, "--database", kUnreachable}, "cannot connect to the PostgreSQL store"},
        {"", {"--once", "--folder", folder, "--database", "secret.db"}, "--database: not a PostgreSQL address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        dir.Write("Gleanwright.ini", c.ini);
        const auto r = RunProgram("gleanwrightd", c.args);
        EXPECT_EQ(r.exit_code, 2);
        const std::string said = r.out + r.err;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(said.find("secret"), std::string::npos) << said;
    }
}

TEST(StoreChoice, TheDesktopProgramRefusesAStoreItCannotReachWithoutItsPassword) {
    if (!std::filesystem::exists(gwtest::ProgramPath("gleanwright"))) GTEST_SKIP() << "built without the desktop program";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gwtest::TempFolder dir;
    const std::string folder = dir.path().string();
    ASSERT_EQ(gwtest::RunProgram("gwtool", {"db", "init", "--folder", folder}).exit_code, 0);
    const auto r = gwtest::RunProgram("gleanwright", {"--folder", folder, "--database", "secret.db"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("--database: not a PostgreSQL address"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
}

}  // namespace
