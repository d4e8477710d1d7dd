// A folder whose Gleanwright.ini names a PostgreSQL store: the programs say why they do not start
// instead of quietly working the folder's gw.db.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/run_program.h"
#include "support/spawn.h"
#include "support/temp_folder.h"

namespace {

TEST(StoreChoice, GleanwrightdRefusesAPostgresStoreWithItsReason) {
    gwtest::TempFolder dir;
    const std::string folder = dir.path().string();
    ASSERT_EQ(gwtest::RunProgram("gwtool", {"db", "init", "--folder", folder}).exit_code, 0);
    // Port 1 of this machine: nothing is contacted either way.
    dir.Write("Gleanwright.ini", "[store]\nurl = postgresql://gw:secret@127.0.0.1:1/gw\n");
    const auto r = gwtest::RunProgram("gleanwrightd", {"--once", "--folder", folder});
    EXPECT_EQ(r.exit_code, 2);
    const std::string said = r.out + r.err;
    EXPECT_NE(said.find("the PostgreSQL store is not yet supported for running plans; use gwtool db copy"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("secret"), std::string::npos) << said;
}

TEST(StoreChoice, GleanwrightdRefusesADatabaseOptionWithItsReason) {
    gwtest::TempFolder dir;
    const std::string folder = dir.path().string();
    ASSERT_EQ(gwtest::RunProgram("gwtool", {"db", "init", "--folder", folder}).exit_code, 0);
    const auto r = gwtest::RunProgram("gleanwrightd",
                                      {"--once", "--folder", folder, "--database", "postgresql://gw:secret@127.0.0.1:1/gw"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("the PostgreSQL store is not yet supported"), std::string::npos) << r.err;
    EXPECT_EQ((r.out + r.err).find("secret"), std::string::npos) << r.out + r.err;
}

TEST(StoreChoice, TheDesktopProgramRefusesADatabaseOptionWithItsReason) {
    if (!std::filesystem::exists(gwtest::ProgramPath("gleanwright"))) GTEST_SKIP() << "built without the desktop program";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gwtest::TempFolder dir;
    const std::string folder = dir.path().string();
    ASSERT_EQ(gwtest::RunProgram("gwtool", {"db", "init", "--folder", folder}).exit_code, 0);
    struct Case {
        const char* url;
        const char* says;
    };
    for (const Case& c : {Case{"postgresql://gw:secret@127.0.0.1:1/gw", "the PostgreSQL store is not yet supported"},
                          Case{"secret.db", "--database: not a PostgreSQL address"}}) {
        const auto r = gwtest::RunProgram("gleanwright", {"--folder", folder, "--database", c.url});
        EXPECT_EQ(r.exit_code, 2) << c.url;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
    }
}

}  // namespace
