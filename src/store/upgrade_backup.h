#pragma once
// The backup files of the schema upgrade in the program folder: "gwdb.bak" exists while an
// upgrade runs and after one failed; "gwdb" + yyyymmdd + ".bak" stays after a successful one.
#include <filesystem>
#include <string>

namespace gw::store {

inline constexpr const char* kWorkingBackupName = "gwdb.bak";

// The dated backup name of today's local date, such as gwdb20130301.bak.
std::string DatedBackupName();

// After a successful upgrade: renames gwdb.bak to today's dated name without replacing a file
// of that name, and otherwise deletes it. True when gwdb.bak is gone.
bool RetireWorkingBackup(const std::filesystem::path& folder);

enum class LeftOverBackup {
    None,        // no gwdb.bak
    Empty,       // gwdb.bak is empty (or not a file): nothing copied, gw.db as it was
    Restored,    // gwdb.bak copied over gw.db
    CopyFailed,  // the copy failed; gw.db is as it was
    Retired,     // gw.db records a finished upgrade: the backup was stale and is now retired
    Stale,       // the same, but the backup can be neither renamed nor deleted
};

// A gwdb.bak found at start-up means the last upgrade did not finish: the backup replaces gw.db
// (and the log files of the replaced database are removed, so the copy is what gets read). A
// gw.db whose softver is at the current schema already finished its upgrade, though, and only
// failed to remove the backup: restoring it would throw away everything done since, so the
// backup is retired instead, or reported as Stale when that fails again.
LeftOverBackup RestoreLeftOverBackup(const std::filesystem::path& folder);

}  // namespace gw::store
