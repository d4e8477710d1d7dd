#include "engine/start_checks.h"

#include "engine/wait_pumping.h"
#include "store/connection.h"
#include "store/store_error.h"
#include "store/store_location.h"
#include "store/store_open.h"
#include "store/private_files.h"
#include "store/upgrade_backup.h"

#include <string>
#include <system_error>

namespace gw::engine {
namespace {

constexpr int kPauseBeforeLockMs = 500;
constexpr int kPauseBeforeEndMs = 1000;

bool Refuse(EngineHost& host, const EngineState& state, const char* text, const std::string& message) {
    host.SetStatusText(text);
    host.ShowMessage(message);
    WaitPumping(host, state, kPauseBeforeEndMs);
    return false;
}

void Detail(EngineHost& host, const std::string& text) { host.WriteLog(Pane::Info, text, Colour::grey); }

// False when the start must stop; a failed copy is no reason to (gw.db stays as it was).
bool RestoreBackup(const std::filesystem::path& folder, EngineHost& host) {
    using store::LeftOverBackup;
    const std::string backup = store::kWorkingBackupName;
    switch (store::RestoreLeftOverBackup(folder)) {
        case LeftOverBackup::None:
        case LeftOverBackup::Empty: return true;
        case LeftOverBackup::Restored:
            Detail(host, backup + " left by an unfinished upgrade restored over " + store::kDatabaseFileName);
            return true;
        case LeftOverBackup::CopyFailed:
            Detail(host, backup + " could not be restored over " + store::kDatabaseFileName);
            return true;
        case LeftOverBackup::Retired: Detail(host, backup + " left by a finished upgrade put aside"); return true;
        case LeftOverBackup::Stale: return false;
    }
    return true;
}

// base.productver of a store that is not gw.db (gw.db's upgrade reads it on its way).
int StoredProductVer(store::Connection& db) {
    store::Rows row = db.Query("select productver from base limit 1");
    if (!row.Next() || row.IsNull(0) || row.Text(0).empty()) return store::kDefaultProductVer;
    return static_cast<int>(row.Int64(0));
}

// A PostgreSQL store: no file of this folder to restore or upgrade; the store must be there and of
// the current schema (gwtool db upgrade brings it up, as it is shared by other machines' programs).
bool CheckSharedStore(const std::filesystem::path& folder, const std::string& store_url, EngineHost& host,
                      EngineState& state, StartResult& result) {
    std::string error;
    auto db = store::OpenStore(folder, store_url, error);
    if (!db) {
        Detail(host, error);
        return Refuse(host, state, kConnectionText, kConnectionMessage);
    }
    try {
        result.productver = StoredProductVer(*db);
    } catch (const store::StoreError& failure) {
        Detail(host, failure.what());
        return Refuse(host, state, kConnectionText, kConnectionMessage);
    }
    return true;
}

}  // namespace

bool RunStartChecks(const std::filesystem::path& folder, const std::string& store_url, EngineHost& host,
                    EngineState& state, StartResult& result) {
    WaitPumping(host, state, kPauseBeforeLockMs);
    std::string error;
    switch (platform::InstanceLock::Acquire(folder, result.lock, error)) {
        case platform::InstanceLock::Outcome::Acquired: break;
        case platform::InstanceLock::Outcome::Held: return Refuse(host, state, kSecondCopyText, kSecondCopyMessage);
        case platform::InstanceLock::Outcome::Error:
            Detail(host, error);
            return Refuse(host, state, kLockFailedText, kLockFailedMessage);
    }

    // Files that hold passwords in clear text, left readable by others by an older version or
    // a copy, are narrowed before anything reads them.
    for (const std::string& line : store::NarrowPrivateFiles(folder)) host.WriteLog(Pane::Info, line, Colour::green);
    for (const std::string& line : store::RemoveUnfinishedCopies(folder)) Detail(host, line);

    std::string chosen_url;
    if (!store::ChosenStoreUrl(folder, store_url, chosen_url, error)) {
        Detail(host, error);
        return Refuse(host, state, kConnectionText, kConnectionMessage);
    }
    if (!chosen_url.empty()) return CheckSharedStore(folder, chosen_url, host, state, result);

    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder / store::kDatabaseFileName, ec)) {
        return Refuse(host, state, kMissingDatabaseText, store::kMissingDatabaseMessage);
    }
    if (!RestoreBackup(folder, host)) return Refuse(host, state, kStaleBackupText, kStaleBackupMessage);

    if (!store::OpenStore(folder, chosen_url, error)) {
        Detail(host, error);
        return Refuse(host, state, kConnectionText, kConnectionMessage);
    }

    host.SetStatusText(kUpgradingText);
    store::UpgradeHooks hooks;
    hooks.message = [&host](const std::string& text) { host.ShowMessage(text); };
    hooks.progress = [&host](const std::string& text) { Detail(host, text); };
    hooks.pump = [&host, &state] { WaitPumping(host, state, 1); };
    const store::UpgradeResult upgraded = store::UpgradeSchema(folder, hooks);
    result.productver = upgraded.productver;
    if (!upgraded.ok) return Refuse(host, state, kUpgradeFailedText, kUpgradeFailedMessage);
    return true;
}

}  // namespace gw::engine
