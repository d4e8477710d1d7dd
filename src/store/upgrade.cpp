/*
 * Opens gw.db in the folder, reads the base row, and makes sure base has a softver column. It
 * takes a working backup when the stored version is older than kSchemaVersion, then runs the base
 * step and the chain steps from that version, then the retry columns and lease table, which are
 * added by presence. It records the new version and only then retires the backup. Any failing step
 * returns ok=false and leaves gwdb.bak in place. The Connection lives in an optional local, so it
 * is closed on every return.
 */
#include "store/upgrade.h"

#include "platform/test_pause.h"
#include "store/file_copy.h"
#include "store/safe_file.h"
#include "store/row.h"
#include "store/transaction.h"
#include "store/schema.h"
#include "store/upgrade_backup.h"
#include "store/upgrade_steps.h"
#include "store/versions.h"

#include <exception>
#include <optional>
#include <system_error>

namespace gw::store {
namespace {

using upgrade::Run;

// Files below this version get RunBaseStep; after it the chain goes on as if the file were at this
// version.
constexpr const char* kBaseStepVersion = "2.4.5";
constexpr const char* kSoftverMessage = "基本信息表[base]更新失败,请手动加入文本字段[softver]或使用最新数据库!";

// has_softver reports whether the column exists even when base has no row, so the caller can tell
// a missing column from an empty table.
struct BaseRow {
    bool has_softver = false;
    std::string softver;
    int productver = kDefaultProductVer;
};

BaseRow ReadBase(Connection& db) {
    BaseRow base;
    Rows row = db.Query("select * from base");
    const bool found = row.Next();
    // The column check does not depend on whether a row came back. An empty base table still
    // reports softver's presence, and then keeps an empty softver and the default productver.
    base.has_softver = HasColumn(row, "softver");
    if (!found) return base;
    if (base.has_softver) base.softver = ReadText(row, "softver");
    // A missing column or a null value both give kDefaultProductVer.
    if (HasColumn(row, "productver")) base.productver = ReadOptionalInt(row, "productver").value_or(kDefaultProductVer);
    return base;
}

// The copy is taken from the main file alone, so the write-ahead log is emptied into it first;
// without that the copy could miss the newest commits.
void MakeWorkingBackup(Run& run, const std::filesystem::path& folder) {
    const auto backup = folder / kWorkingBackupName;
    std::error_code ec;
    // symlink_status also counts a dangling link. A gwdb.bak left by an earlier attempt holds the
    // state before that first attempt, so it is not overwritten.
    if (std::filesystem::exists(std::filesystem::symlink_status(backup, ec))) {
        run.Progress(std::string(kWorkingBackupName) + " exists already and is kept as the backup");
        return;
    }
    bool checkpointed = false;
    try {
        Rows checkpoint = run.db.Query("pragma wal_checkpoint(TRUNCATE)");
        // The first column of wal_checkpoint's row is 0 unless the checkpoint was blocked.
        // Anything else, or an exception, counts as not checkpointed.
        checkpointed = checkpoint.Next() && checkpoint.Int(0) == 0;
    } catch (const std::exception& e) {
        run.Progress(e.what());
    }
    // When the checkpoint or copy fails, the upgrade still goes on; only the log says there is no
    // backup.
    if (checkpointed && CopyFileContent(folder / kDatabaseFileName, backup, kPrivateFileMode)) {
        run.Progress(std::string(kDatabaseFileName) + " copied to " + kWorkingBackupName);
    } else {
        run.Progress(std::string("could not copy ") + kDatabaseFileName + " to " + kWorkingBackupName +
                     "; going on without a backup");
    }
}

bool RunSteps(Run& run, const std::string& softver) {
    std::string working = softver;
    // Example: softver "2.4" runs the base step, then working becomes "2.4.5", so the chain starts
    // with the 2.4.12 step.
    if (CompareVersions(softver, kBaseStepVersion) < 0) {
        const bool ok = upgrade::RunBaseStep(run);
        run.Progress(std::string("step ") + kBaseStepVersion + (ok ? ": done" : ": failed"));
        if (!ok) return false;
        working = kBaseStepVersion;
    }
    for (const upgrade::ChainStep& step : upgrade::ChainSteps()) {
        // A step is skipped when the file is already at or past its version, or below its minimum.
        // Example: working "2.4.12" skips 2.4.12, runs 2.4.18, and each step then raises working
        // to the next minimum.
        if (CompareVersions(working, step.version) >= 0 || CompareVersions(working, step.minimum) < 0) continue;
        const bool ok = step.work(run);
        run.Progress(std::string("step ") + step.version + (ok ? ": done" : ": failed"));
        if (!ok) return false;
        working = step.version;
        platform::TestPausePoint("upgrade-step");
    }
    return true;
}

// The version is recorded before the backup goes, and its failure fails the upgrade: a start
// that finds gwdb.bak beside a file at the current version knows the upgrade finished (and does
// not restore), and a start that finds neither never repeats a conversion.
bool RecordVersion(Run& run) {
    try {
        // When base has no row, the update changes nothing and returns 0, so one row is inserted
        // to carry the version.
        if (run.db.Execute("update base set softver=?", kSchemaVersion) == 0) {
            run.db.Execute("insert into base (softver) values (?)", kSchemaVersion);
        }
        run.Progress(std::string("softver ") + kSchemaVersion + " recorded");
        return true;
    } catch (const std::exception& e) {
        run.Progress(std::string("cannot record softver ") + kSchemaVersion + ": " + e.what());
        return false;
    }
}

void RetireBackup(Run& run, const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder / kWorkingBackupName, ec))) return;
    const std::string dated = DatedBackupName();
    // This is checked before retiring, because RetireWorkingBackup deletes gwdb.bak when the dated
    // name is taken. The log can then say why the backup was deleted.
    const bool dated_existed = std::filesystem::exists(folder / dated, ec);
    if (!RetireWorkingBackup(folder)) {
        run.Progress(std::string(kWorkingBackupName) + " can be neither renamed nor deleted");
    } else if (dated_existed) {
        run.Progress(std::string(kWorkingBackupName) + " deleted; " + dated + " exists already");
    } else {
        run.Progress(std::string("backup kept as ") + dated);
    }
}

}  // namespace

UpgradeResult UpgradeSchema(const std::filesystem::path& folder, const UpgradeHooks& hooks) {
    UpgradeResult result;
    std::optional<Connection> db;
    BaseRow base;
    try {
        // Opening and reading happen before any hook-backed Run exists, so their errors go
        // straight to hooks.progress.
        db.emplace(folder);
        base = ReadBase(*db);
    } catch (const std::exception& e) {
        if (hooks.progress) hooks.progress(e.what());
        return result;
    }
    result.productver = base.productver;
    Run run{*db, hooks};

    if (!base.has_softver) {
        try {
            // The follow-up update is best effort. After it, softver is treated as empty, the
            // oldest case, so every step applies.
            db->Execute("alter table base add column softver text default ''");
        } catch (const std::exception& e) {
            run.Progress(e.what());
            run.Message(kSoftverMessage);
            return result;
        }
        run.TryExecute("update base set softver=''");
        base.softver.clear();
    }
    run.Progress("softver " + (base.softver.empty() ? std::string("(empty)") : base.softver));

    // Only a file older than the current schema gets a backup and a new version record. An equal
    // or newer file still passes through RunSteps and the presence-based steps.
    const bool older = CompareVersions(kSchemaVersion, base.softver) > 0;
    if (older) MakeWorkingBackup(run, folder);
    // The retry columns and lease table are added whatever the version, so a current file written
    // before them gains them too.
    if (!RunSteps(run, base.softver) || !upgrade::AddRetryColumns(run) || !upgrade::AddLeaseTable(run)) return result;
    if (older && !RecordVersion(run)) return result;
    // Runs even when the file was not older; it returns at once when no gwdb.bak exists.
    RetireBackup(run, folder);
    result.ok = true;
    return result;
}

}  // namespace gw::store
