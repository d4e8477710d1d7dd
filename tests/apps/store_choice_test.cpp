// A folder whose Gleanwright.ini names a PostgreSQL store: the programs say why they do not start
// instead of quietly working the folder's gw.db.
#include <gtest/gtest.h>

#include "support/run_program.h"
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

}  // namespace
