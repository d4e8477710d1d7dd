/*
 * Handles gwdb.bak around the schema upgrade. It builds today's dated backup name and, after
 * success, retires the working backup by a no-replace rename, or by deletion when that fails. At
 * start-up it copies a left-over backup over gw.db and clears the log files, unless gw.db's
 * softver shows that the upgrade had finished.
 */
#include "store/upgrade_backup.h"

#include "store/connection.h"
#include "store/file_copy.h"
#include "store/safe_file.h"
#include "store/schema.h"
#include "store/versions.h"

#include <SQLiteCpp/Database.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <system_error>

namespace gw::store {
namespace {

// rename(2) that never replaces an existing destination.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL or ENOSYS means the flag or call is unsupported. Any other error, including an
    // existing destination, is a plain refusal.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A filesystem without RENAME_NOREPLACE: a hard link also refuses an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    // If unlink fails, the file stays under both names and false is returned.
    return ::unlink(from.c_str()) == 0;
}

// nullopt covers a file that cannot be opened, an empty base and a missing softver column; in each
// case a restore follows.
std::optional<std::string> ReadSoftver(const std::filesystem::path& database) {
    try {
        SQLite::Database db(database, SQLite::OPEN_READONLY, kBusyTimeoutMs);
        SQLite::Statement row(db, "select softver from base limit 1");
        if (!row.executeStep()) return std::nullopt;
        return row.getColumn(0).getString();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void RemoveDatabaseLogs(const std::filesystem::path& database) {
    std::error_code ec;
    // Each log kind is removed; a missing file or a failed removal is ignored.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::remove(database.string() + suffix, ec);
    }
}

}  // namespace

std::string DatedBackupName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // yyyymmdd gives eight digits, so the name is 17 characters and fits the buffer.
    std::strftime(text, sizeof text, "gwdb%Y%m%d.bak", &local);
    return text;
}

bool RetireWorkingBackup(const std::filesystem::path& folder) {
    const auto backup = folder / kWorkingBackupName;
    // The rename is refused when today's dated name exists; the backup is then deleted instead.
    // The result is true only once gwdb.bak is gone.
    if (RenameNoReplace(backup, folder / DatedBackupName())) return true;
    std::error_code ec;
    std::filesystem::remove(backup, ec);
    return !std::filesystem::exists(std::filesystem::symlink_status(backup, ec));
}

LeftOverBackup RestoreLeftOverBackup(const std::filesystem::path& folder) {
    const auto backup = folder / kWorkingBackupName;
    const auto database = folder / kDatabaseFileName;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(backup, ec))) return LeftOverBackup::None;
    if (const auto softver = ReadSoftver(database); softver && CompareVersions(*softver, kSchemaVersion) >= 0) {
        return RetireWorkingBackup(folder) ? LeftOverBackup::Retired : LeftOverBackup::Stale;
    }
    // ec is checked after file_size, which reports its errors through ec rather than by throwing.
    if (!std::filesystem::is_regular_file(backup, ec) || std::filesystem::file_size(backup, ec) == 0 || ec) {
        return LeftOverBackup::Empty;
    }
    // The copy lands by rename, so gw.db is either the old file or the whole backup; the log
    // files belong to the old one and would otherwise be replayed into the copy.
    if (!CopyFileContent(backup, database, kPrivateFileMode)) return LeftOverBackup::CopyFailed;
    RemoveDatabaseLogs(database);
    return LeftOverBackup::Restored;
}

}  // namespace gw::store
