// A schema upgrade on a store that fails under it: the upgrade says so, gw.db stays a sound
// database, the working backup stays for the next start, and that start (with the fault gone)
// restores it and finishes the upgrade.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "store/safe_file.h"
#include "store/schema.h"
#include "store/upgrade.h"
#include "store/upgrade_backup.h"
#include "support/database_files.h"
#include "support/fault_vfs.h"
#include "support/temp_folder.h"

namespace gw::store {
namespace {

using gwtest::FaultVfs;
using gwtest::StoreFault;

// Read and write, as the program opens it: a write-ahead log left by the failure is recovered.
std::string Get(const std::filesystem::path& file, const std::string& sql) {
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
    return db.execAndGet(sql).getString();
}

TEST(UpgradeFaults, AFailingStoreFailsTheUpgradeAndTheNextStartFinishesIt) {
    FaultVfs::Install();
    struct Case {
        const char* name;
        StoreFault store;
        int writes_allowed;  // writes that pass before the fault: it strikes in the middle
        int copy_errno;      // the backup copy fails too (a full disk fails both)
    };
    const Case cases[] = {
        {"full disk at the first write", StoreFault::full, 0, ENOSPC},
        {"full disk in the middle", StoreFault::full, 20, 0},
        {"I/O error in the middle", StoreFault::ioerr, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gwtest::TempFolder folder;
        const auto database = folder.path() / "gw.db";
        gwtest::Write247(database, {"insert into plan (name) values ('kept')"});
        std::vector<std::string> progress;
        UpgradeHooks hooks;
        hooks.progress = [&progress](const std::string& line) { progress.push_back(line); };
        {
            gwtest::ScopedStoreFault fault(c.store, c.writes_allowed);
            SetWriteFaultForTests(c.copy_errno);
            EXPECT_FALSE(UpgradeSchema(folder.path(), hooks).ok);
            SetWriteFaultForTests(0);
            EXPECT_GT(FaultVfs::Refused(), 0);
        }
        // The cause is named.
        const std::string cause = c.store == StoreFault::full ? "database or disk is full" : "disk I/O error";
        EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                                [&cause](const std::string& line) { return line.find(cause) != std::string::npos; }))
            << ::testing::PrintToString(progress);
        EXPECT_EQ(Get(database, "pragma integrity_check"), "ok");
        EXPECT_EQ(Get(database, "select name from plan"), "kept");
        const bool backed_up = std::filesystem::exists(folder.path() / kWorkingBackupName);
        EXPECT_EQ(backed_up, c.copy_errno == 0) << ::testing::PrintToString(progress);

        // The next start: the backup (when there is one) goes back first, then the upgrade runs.
        const LeftOverBackup left = RestoreLeftOverBackup(folder.path());
        EXPECT_EQ(left, backed_up ? LeftOverBackup::Restored : LeftOverBackup::None);
        ASSERT_TRUE(UpgradeSchema(folder.path(), {}).ok);
        EXPECT_EQ(Get(database, "select softver from base"), kSchemaVersion);
        EXPECT_EQ(Get(database, "select name from plan"), "kept");
        EXPECT_EQ(Get(database, "pragma integrity_check"), "ok");
        EXPECT_FALSE(std::filesystem::exists(folder.path() / kWorkingBackupName));
    }
}

}  // namespace
}  // namespace gw::store
