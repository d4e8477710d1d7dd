// gwtool db init, and the delivered database the build writes beside the programs.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using gwtest::RunProgram;

std::string BaseVersion(const std::filesystem::path& db_file, int& rows) {
    SQLite::Database db(db_file.string(), SQLite::OPEN_READONLY);
    rows = db.execAndGet("select count(*) from base").getInt();
    return db.execAndGet("select softver from base").getString();
}

TEST(GwtoolDb, InitCreatesADatabaseAndNeverOverwritesOne) {
    gwtest::TempFolder dir;
    const std::string folder = (dir.path() / "new folder").string();
    auto r = RunProgram("gwtool", {"db", "init", "--folder", folder});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    int rows = 0;
    EXPECT_EQ(BaseVersion(dir.path() / "new folder" / "gw.db", rows), "2.6");
    EXPECT_EQ(rows, 1);

    {
        SQLite::Database db((dir.path() / "new folder" / "gw.db").string(), SQLite::OPEN_READWRITE);
        db.exec("insert into plan(name, g_id) values('mine', 1)");
    }
    r = RunProgram("gwtool", {"db", "init", "--folder", folder});
    EXPECT_EQ(r.exit_code, 3);
    SQLite::Database db((dir.path() / "new folder" / "gw.db").string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("select count(*) from plan").getInt(), 1);
}

TEST(GwtoolDb, UsageErrors) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"db"},
                                                 std::vector<std::string>{"db", "init"},
                                                 std::vector<std::string>{"db", "drop", "--folder", "/tmp"},
                                                 std::vector<std::string>{"db", "init", "--folder"}}) {
        EXPECT_EQ(RunProgram("gwtool", args).exit_code, 1) << args.size();
    }
}

TEST(GwtoolDb, TheBuildDeliversADatabaseBesideThePrograms) {
    int rows = 0;
    EXPECT_EQ(BaseVersion(std::filesystem::path(GW_BIN_DIR) / "gw.db", rows), "2.6");
    EXPECT_EQ(rows, 1);
}

}  // namespace
