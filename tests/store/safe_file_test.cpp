// Files written whole or not at all, and secrets nobody else can read: Gleanwright.ini and the
// backups on a disk that fails, the modes of gw.db, its journals, the backups and the INI file
// after creation, upgrade and start, and the narrowing of files left readable by others.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "store/connection.h"
#include "store/file_copy.h"
#include "store/ini_file.h"
#include "store/private_files.h"
#include "store/safe_file.h"
#include "store/schema.h"
#include "store/upgrade.h"
#include "store/upgrade_backup.h"
#include "support/database_files.h"
#include "support/temp_folder.h"

namespace gw::store {
namespace {

// Returns only the permission bits, including setuid, setgid and sticky. If stat fails it returns
// 07777, a mode no check here expects, so a missing file fails the comparison instead of passing.
mode_t ModeOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return 07777;
    return info.st_mode & 07777;
}

// Counts the entries directly inside folder, without recursing. The failing-disk test compares
// this count before and after the faulty writes to show that no extra file remains.
std::size_t EntriesIn(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// The constructor arms the injected write error with the given errno, and the destructor passes 0
// to clear it. Later writes in the same test therefore succeed even if an expectation inside the
// scope fails.
class WriteFault {
public:
    explicit WriteFault(int error_number) { SetWriteFaultForTests(error_number); }
    ~WriteFault() { SetWriteFaultForTests(0); }
};

TEST(SafeFiles, AFailingDiskLeavesTheOldFileAsItWas) {
    const std::string settings = "[update]\nbase=https://127.0.0.1:1/\n[translate]\ngoogle=x\n[help]\nsite=y\n";
    // Runs once for each errno, each time in a fresh folder, so files from the ENOSPC pass cannot
    // affect the EIO pass.
    for (const int fault : {ENOSPC, EIO}) {
        SCOPED_TRACE(fault);
        gwtest::TempFolder folder;
        const auto ini = folder.Write(kIniFileName, settings);
        const auto backup_source = folder.Write("gw.db", "database bytes");
        const auto backup = folder.Write("gwdb.bak", "older backup");
        const std::size_t entries = EntriesIn(folder.path());
        {
            const WriteFault failing(fault);
            EXPECT_FALSE(IniWriteString(ini, "show", "Top", "12"));
            EXPECT_FALSE(IniWriteInteger(ini, "base", "curplanid", 3));
            EXPECT_FALSE(CopyFileContent(backup_source, backup, kPrivateFileMode));
            std::string error;
            EXPECT_FALSE(ReplaceFileContent(folder.path() / "other.txt", "text", kPrivateFileMode, error));
            // The error text must contain the strerror message of the injected errno, for example
            // the message for ENOSPC on the first pass.
            EXPECT_NE(error.find(std::strerror(fault)), std::string::npos) << error;
        }
        EXPECT_EQ(gwtest::ReadFile(ini), settings);
        EXPECT_EQ(gwtest::ReadFile(backup), "older backup");
        EXPECT_EQ(EntriesIn(folder.path()), entries) << "no temporary file is left behind";

        // With the fault cleared, the same INI write now succeeds, and the keys that were already
        // in the file can still be read beside the new one.
        EXPECT_TRUE(IniWriteString(ini, "show", "Top", "12"));
        EXPECT_EQ(IniReadString(ini, "update", "base", ""), "https://127.0.0.1:1/");
        EXPECT_EQ(IniReadInteger(ini, "show", "Top", 0), 12);
    }
}

TEST(SafeFiles, SecretsAreCreatedForTheOwnerOnly) {
    // Under a umask of 022, new files would get 0644 by default, so the 0600 and 0700 checks show
    // that modes are set explicitly. The caller's mask is restored at the end.
    const mode_t old_mask = ::umask(022);
    gwtest::TempFolder root;
    const auto folder = root.path() / "new" / "program";
    std::string error;
    ASSERT_TRUE(CreateDatabase(folder, error)) << error;
    EXPECT_EQ(ModeOf(folder), 0700u);
    // The parent folder created along the way must also be owner-only, not just the program
    // folder.
    EXPECT_EQ(ModeOf(root.path() / "new"), 0700u);
    EXPECT_EQ(ModeOf(folder / kDatabaseFileName), 0600u);
    {
        Connection db(folder);
        db.Execute("insert into glist (g_name, g_type) values ('a', 'plan')");
        // The insert through the open connection makes the WAL and shared-memory files exist, and
        // both are checked while the connection is still open.
        for (const char* journal : {"gw.db-wal", "gw.db-shm"}) {
            ASSERT_TRUE(std::filesystem::exists(folder / journal)) << journal;
            EXPECT_EQ(ModeOf(folder / journal), 0600u) << journal;
        }
    }
    EXPECT_TRUE(IniWriteString(IniPath(folder), "show", "Top", "1"));
    EXPECT_EQ(ModeOf(IniPath(folder)), 0600u);

    // An upgrade's backups, from a file that was readable by all.
    gwtest::TempFolder old;
    gwtest::Write247(old.path() / kDatabaseFileName);
    ::chmod((old.path() / kDatabaseFileName).c_str(), 0644);
    // The old-schema database starts at 0644, yet the dated backup written by the upgrade must
    // still be 0600.
    ASSERT_TRUE(UpgradeSchema(old.path(), {}).ok);
    EXPECT_EQ(ModeOf(old.path() / DatedBackupName()), 0600u);
    ::umask(old_mask);
}

TEST(SafeFiles, FilesReadableByOthersAreNarrowedOnce) {
    gwtest::TempFolder folder;
    struct Case {
        const char* name;
        mode_t mode;
        bool narrowed;
    };
    const Case cases[] = {
        {"gw.db", 0644, true},         {"gw.db-wal", 0664, true},     {"gw.db-shm", 0666, true},
        {"gw.db-journal", 0640, true}, {"Gleanwright.ini", 0604, true}, {"gwdb.bak", 0644, true},
        {"gwdb20260101.bak", 0644, true}, {"gw.db", 0600, false},    {"welcome.html", 0644, false},
        {"gwdb.bak", 0400, false},
    };
    // Each case creates one file, narrows, checks and then removes it, so every call sees only
    // that file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.Write(c.name, "x");
        ::chmod(file.c_str(), c.mode);
        const std::vector<std::string> lines = NarrowPrivateFiles(folder.path());
        // Exactly one report line is expected for a narrowed file and none otherwise. Files
        // already at 0600 or 0400, and names outside the known set, stay as they are.
        ASSERT_EQ(lines.size(), c.narrowed ? 1u : 0u);
        if (c.narrowed) {
            EXPECT_EQ(ModeOf(file), 0600u);
            EXPECT_NE(lines[0].find(c.name), std::string::npos) << lines[0];
            // rfind at position 0 tests that the report line begins with the fixed prefix.
            EXPECT_EQ(lines[0].rfind("提示：", 0), 0u) << lines[0];
        } else {
            EXPECT_EQ(ModeOf(file), c.mode);
        }
        // A second pass reports nothing, which shows that each file is narrowed only once.
        EXPECT_TRUE(NarrowPrivateFiles(folder.path()).empty());
        std::filesystem::remove(file);
    }
}

}  // namespace
}  // namespace gw::store
