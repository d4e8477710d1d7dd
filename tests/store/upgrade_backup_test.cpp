/*
 * Checks CopyFileContent and RestoreLeftOverBackup, which decides at start what to do with a
 * working backup left beside gw.db. An empty or missing backup leaves the database alone. A backup
 * beside a database still at the backup's version, or beside a file that is not a database, is
 * copied over it and kept, so it is restored again at each start. A database already at the new
 * version keeps its work, and the backup is moved to a dated name.
 */
#include "store/file_copy.h"
#include "store/upgrade_backup.h"

#include "support/temp_folder.h"
#include "support/database_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace gw::store {
namespace {

void WriteFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted, because directory_iterator returns entries in no set order.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CopyFileContent, CopiesWholeFilesAndRefusesEmptyOrMissingOnes) {
    gwtest::TempFolder folder;
    const auto source = folder.path() / "source";
    const auto destination = folder.path() / "destination";

    // No copy happens when the source is missing, empty or a folder, and in the empty case the old
    // destination bytes stay in place.
    EXPECT_FALSE(CopyFileContent(source, destination));
    WriteFile(source, "");
    WriteFile(destination, "kept");
    EXPECT_FALSE(CopyFileContent(source, destination));
    EXPECT_EQ(ReadFile(destination), "kept");
    EXPECT_FALSE(CopyFileContent(folder.path(), destination));

    // A NUL and a CR LF check that the copy is byte for byte. The 300000-byte destination is
    // longer than the 200005-byte content, so equality also shows the old tail was cut off.
    const std::string content = std::string("a\0b\r\n", 5) + std::string(200000, 'x');
    WriteFile(source, content);
    WriteFile(destination, std::string(300000, 'y'));
    ASSERT_TRUE(CopyFileContent(source, destination));
    EXPECT_EQ(ReadFile(destination), content);

    std::filesystem::create_directory(folder.path() / "a folder");
    EXPECT_FALSE(CopyFileContent(source, folder.path() / "a folder"));
    EXPECT_FALSE(CopyFileContent(source, folder.path() / "missing" / "destination"));
    // A failed copy onto a folder or into a missing folder creates nothing, and no other file is
    // left behind.
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"a folder", "destination", "source"}));
}

class LeftOverBackupAtStart : public ::testing::Test {
protected:
    std::filesystem::path Database() const { return folder.path() / "gw.db"; }
    std::filesystem::path Backup() const { return folder.path() / kWorkingBackupName; }
    gwtest::TempFolder folder;
};

// An empty backup is reported as Empty and left on disk, and the database keeps its row.
TEST_F(LeftOverBackupAtStart, NoneOrEmptyLeavesTheDatabaseAlone) {
    gwtest::WriteCurrentSchemaAt(Database(), "2.4.7", {"insert into plan (name) values ('mine')"});
    EXPECT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::None);
    WriteFile(Backup(), "");
    EXPECT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::Empty);
    EXPECT_EQ(gwtest::Value(Database(), "select name from plan"), "mine");
    EXPECT_TRUE(std::filesystem::exists(Backup()));
}

// The database being replaced may have commits in its write-ahead log; they belong to it and
// must not be replayed into the restored copy.
TEST_F(LeftOverBackupAtStart, TheRestoredCopyIsWhatGetsRead) {
    gwtest::WriteCurrentSchemaAt(Backup(), "2.4.7", {"insert into plan (name) values ('from the backup')"});
    gwtest::WriteCurrentSchemaAt(Database(), "2.4.7");
    // The -wal file name SQLite uses beside the database file.
    const std::string wal = Database().string() + "-wal";
    {
        SQLite::Database db(Database(), SQLite::OPEN_READWRITE);
        db.exec("pragma journal_mode=wal");
        // Turning off automatic checkpoints keeps the committed row in the WAL instead of the main
        // file.
        db.exec("pragma wal_autocheckpoint=0");
        db.exec("insert into plan (name) values ('half upgraded')");
        // The WAL is saved while the connection is open, because closing the last connection
        // checkpoints the WAL and deletes it.
        std::filesystem::copy_file(wal, folder.path() / "saved-wal");
    }
    // Putting the WAL back leaves a committed half upgraded row waiting beside the old database,
    // and the restore must not let SQLite replay it into the restored copy.
    std::filesystem::copy_file(folder.path() / "saved-wal", wal, std::filesystem::copy_options::overwrite_existing);

    ASSERT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::Restored);
    EXPECT_EQ(gwtest::Value(Database(), "select group_concat(name) from plan"), "from the backup");
    EXPECT_EQ(gwtest::Value(Database(), "pragma integrity_check"), "ok");
    EXPECT_TRUE(std::filesystem::exists(Backup()));

    // It is restored again at every start until an upgrade succeeds.
    gwtest::WriteDatabase(Database(), {"insert into plan (name) values ('later')"});
    ASSERT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::Restored);
    EXPECT_EQ(gwtest::Value(Database(), "select group_concat(name) from plan"), "from the backup");
}

// The database already at 2.6 keeps its row. The backup is gone from its working name and is found
// under DatedBackupName, still at 2.4.7.
TEST_F(LeftOverBackupAtStart, AFileThatFinishedItsUpgradeKeepsItsWork) {
    gwtest::WriteCurrentSchemaAt(Backup(), "2.4.7");
    gwtest::WriteCurrentSchemaAt(Database(), "2.6", {"insert into plan (name) values ('work since')"});
    EXPECT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::Retired);
    EXPECT_EQ(gwtest::Value(Database(), "select name from plan"), "work since");
    EXPECT_FALSE(std::filesystem::exists(Backup()));
    EXPECT_EQ(gwtest::Value(folder.path() / DatedBackupName(), "select softver from base"), "2.4.7");
}

TEST_F(LeftOverBackupAtStart, AnUnreadableDatabaseIsReplaced) {
    gwtest::WriteCurrentSchemaAt(Backup(), "2.4.7", {"insert into plan (name) values ('from the backup')"});
    WriteFile(Database(), "not a database, left by a crash");
    // A file that is not a database is replaced by the backup, the same as a database left at the
    // old version.
    EXPECT_EQ(RestoreLeftOverBackup(folder.path()), LeftOverBackup::Restored);
    EXPECT_EQ(gwtest::Value(Database(), "select name from plan"), "from the backup");
}

}  // namespace
}  // namespace gw::store
