// gwtool db init, and the delivered database the build writes beside the programs.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "platform/instance_lock.h"
#include "support/old_databases.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <ctime>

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
    // Read through a copy: opening a WAL database, even to read, leaves -wal and -shm files
    // beside it, and the delivered one must stay a single file.
    const std::filesystem::path delivered = std::filesystem::path(GW_BIN_DIR) / "gw.db";
    gwtest::TempFolder dir;
    std::filesystem::copy_file(delivered, dir.path() / "gw.db");
    int rows = 0;
    EXPECT_EQ(BaseVersion(dir.path() / "gw.db", rows), "2.6");
    EXPECT_EQ(rows, 1);
}

std::string TodaysBackupName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[32];
    std::strftime(name, sizeof name, "gwdb%Y%m%d.bak", &local);
    return name;
}

// A database as 2.4.7 left it, made from the delivered one, then the statements.
void Write247(const std::filesystem::path& folder, const std::string& sql = "") {
    std::filesystem::copy_file(std::filesystem::path(GW_BIN_DIR) / "gw.db", folder / "gw.db");
    SQLite::Database db((folder / "gw.db").string(), SQLite::OPEN_READWRITE);
    db.exec(gwtest::kBackTo247Sql);
    db.exec(gwtest::kAutomaticListColumnsSql);
    db.exec("update base set softver='2.4.7'");
    if (!sql.empty()) db.exec(sql);
}

std::string Softver(const std::filesystem::path& db_file) {
    SQLite::Database db(db_file.string(), SQLite::OPEN_READONLY);
    return db.execAndGet("select softver from base").getString();
}

TEST(GwtoolDb, UpgradeBringsAnOldDatabaseToTheCurrentSchema) {
    gwtest::TempFolder dir;
    Write247(dir.path());
    auto r = RunProgram("gwtool", {"db", "upgrade", "--folder", dir.path().string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* line : {"gw.db copied to gwdb.bak\n", "step 2.4.12: done\n", "step 2.4.19: done\n",
                             "step 2.6: done\n", "softver 2.6 recorded\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    }
    EXPECT_EQ(r.out.find("step 2.4.5"), std::string::npos) << r.out;
    EXPECT_EQ(Softver(dir.path() / "gw.db"), "2.6");
    EXPECT_EQ(Softver(dir.path() / TodaysBackupName()), "2.4.7");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gwdb.bak"));

    r = RunProgram("gwtool", {"db", "upgrade", "--folder", dir.path().string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("step "), std::string::npos) << r.out;
}

TEST(GwtoolDb, AFailedUpgradeKeepsTheBackupAndTheNextRunStartsFromIt) {
    gwtest::TempFolder dir;
    Write247(dir.path(), "drop table list");
    auto r = RunProgram("gwtool", {"db", "upgrade", "--folder", dir.path().string()});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.out.find("step 2.5: failed"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("表[list]更新失败,请手动修改字段[paras]为备注类型或使用最新数据库!"), std::string::npos) << r.err;
    EXPECT_EQ(Softver(dir.path() / "gwdb.bak"), "2.4.7");

    r = RunProgram("gwtool", {"db", "upgrade", "--folder", dir.path().string()});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.out.find("gwdb.bak left by a failed upgrade restored over gw.db"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("gwdb.bak exists already"), std::string::npos) << r.out;
}

TEST(GwtoolDb, UpgradeNeedsADatabaseAndAFolderNoProgramIsUsing) {
    gwtest::TempFolder dir;
    auto r = RunProgram("gwtool", {"db", "upgrade", "--folder", dir.path().string()});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("程序文件夹中缺少数据库文件gw.db"), std::string::npos) << r.err;

    Write247(dir.path());
    std::optional<gw::platform::InstanceLock> lock;
    std::string error;
    ASSERT_EQ(gw::platform::InstanceLock::Acquire(dir.path(), lock, error), gw::platform::InstanceLock::Outcome::Acquired);
    r = RunProgram("gwtool", {"db", "upgrade", "--folder", dir.path().string()});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("in use"), std::string::npos) << r.err;
    EXPECT_EQ(Softver(dir.path() / "gw.db"), "2.4.7");
}

}  // namespace
