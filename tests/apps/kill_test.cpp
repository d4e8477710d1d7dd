// gleanwrightd killed with SIGKILL at the worst moments of its own writes: inside the list
// step's transaction, between a post and its outcome, in the middle of a schema upgrade and in
// the middle of the upgrade's backup copy. The program waits at the named point
// (GLEANWRIGHT_TEST_PAUSE) until it is killed. After each, the next start repairs or goes on,
// gw.db is sound, nothing collected is lost and nothing is published twice (the demo target
// has a duplicate check).
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/demo_folder.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::DbText;
using gwtest::RunProgram;

class KilledAt : public ::testing::TestWithParam<const char*>, protected gwtest::DemoFolder {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Prepare());
    }

};

TEST_P(KilledAt, TheNextStartRepairsOrGoesOnAndNothingIsPublishedTwice) {
    const std::string point = GetParam();
    const bool upgrading = point == "upgrade-step" || point == "backup-copy";
    if (upgrading) {
        // An older file: the start upgrades it, with a backup first.
        SQLite::Database db(Db().string(), SQLite::OPEN_READWRITE);
        db.exec("update base set softver='2.5'");
    }
    ::setenv("GLEANWRIGHT_TEST_PAUSE", point.c_str(), 1);
    gwtest::ChildProcess victim("gleanwrightd", {"--folder", demo.string(), "--once"});
    ::unsetenv("GLEANWRIGHT_TEST_PAUSE");
    ASSERT_TRUE(victim.WaitForOutput("test pause: " + point, std::chrono::seconds(60))) << victim.output();
    EXPECT_EQ(victim.Wait(std::chrono::milliseconds(0)), 128 + SIGKILL);
    const int posts_before = Posts();
    if (point == "outcome-write") {
        EXPECT_EQ(posts_before, 1) << "killed after the first post";
    }
    if (point == "backup-copy") {
        EXPECT_FALSE(std::filesystem::exists(demo / "gwdb.bak")) << "half a copy never has the backup's name";
    }

    // Two runs: the list addresses take turns, so both list pages (4 and 2 articles) are visited.
    const auto next = RunProgram("gleanwrightd", {"--folder", demo.string(), "--once"});
    ASSERT_EQ(next.exit_code, 0) << next.out << next.err;
    const auto after = RunProgram("gleanwrightd", {"--folder", demo.string(), "--once"});
    ASSERT_EQ(after.exit_code, 0) << after.out << after.err;
    EXPECT_EQ(DbText(Db(), "pragma integrity_check"), "ok");
    EXPECT_EQ(DbText(Db(), "select softver from base"), "2.6");
    EXPECT_FALSE(std::filesystem::exists(demo / "gwdb.bak"));
    for (const auto& entry : std::filesystem::directory_iterator(demo))
        EXPECT_EQ(entry.path().filename().string().find("gwdb.bak."), std::string::npos) << entry.path();
    // Every article of both list pages is there once, and on the target once.
    EXPECT_EQ(DbText(Db(), "select count(*) from list"), "6") << next.out << after.out;
    EXPECT_EQ(DbText(Db(), "select count(distinct link) from list"), "6");
    EXPECT_EQ(DbText(Db(), "select count(*) from list where actionflag=1 and postflag=1"), "6") << next.out;
    EXPECT_EQ(Posts(), 6) << next.out << after.out;
    if (point == "outcome-write") {
        EXPECT_NE(next.out.find("提示：该文章上次发布后未能记录结果，由重复检查确定是否已发布"), std::string::npos)
            << next.out;
        EXPECT_EQ(DbText(Db(), "select count(*) from list where errflag=1"), "1");
    }
}

INSTANTIATE_TEST_SUITE_P(Points, KilledAt,
                         ::testing::Values("list-transaction", "outcome-write", "upgrade-step", "backup-copy"),
                         [](const auto& case_info) {
                             std::string name = case_info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
