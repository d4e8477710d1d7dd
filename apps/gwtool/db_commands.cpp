// gwtool db init: a new, empty database in a folder.
// gwtool db upgrade: an older database brought to the current schema, as a start would do it;
// on PostgreSQL, the tables, columns and indexes the store lacks added.
// gwtool db copy: a folder's gw.db copied into a PostgreSQL database, or one copied back.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "cli.h"
#include "platform/instance_lock.h"
#include "store/connection.h"
#include "store/postgres_backend.h"
#include "store/postgres_connection.h"
#include "store/postgres_store_version.h"
#include "store/schema.h"
#include "store/store_copy.h"
#include "store/store_location.h"
#include "store/upgrade.h"
#include "store/upgrade_backup.h"

namespace gwtool {
namespace {

constexpr const char* kDbUsage =
    "usage: gwtool db init --folder DIR | gwtool db upgrade (--folder DIR | --database URL) | "
    "gwtool db copy (--to URL | --from URL) --folder DIR";

int Init(const std::string& folder) {
    std::string error;
    if (!gw::store::CreateDatabase(folder, error)) return Fail(kFailed, error);
    std::cout << "created " << (std::filesystem::path(folder) / gw::store::kDatabaseFileName).string() << '\n';
    return kOk;
}

// What a start does with a gwdb.bak that an earlier attempt left; false when the upgrade must not run.
bool HandleLeftOverBackup(const std::filesystem::path& folder) {
    using gw::store::LeftOverBackup;
    const std::string backup = gw::store::kWorkingBackupName;
    switch (gw::store::RestoreLeftOverBackup(folder)) {
        case LeftOverBackup::None: break;
        case LeftOverBackup::Empty: std::cout << backup << " is empty and was not restored\n"; break;
        case LeftOverBackup::Restored:
            std::cout << backup << " left by a failed upgrade restored over " << gw::store::kDatabaseFileName << '\n';
            break;
        case LeftOverBackup::CopyFailed:
            std::cout << backup << " could not be restored; " << gw::store::kDatabaseFileName << " is unchanged\n";
            break;
        case LeftOverBackup::Retired: std::cout << backup << " left by a finished upgrade put aside\n"; break;
        case LeftOverBackup::Stale:
            Fail(kFailed,
                 backup + " is left by a finished upgrade and can be neither renamed nor deleted; move it away");
            return false;
    }
    return true;
}

int Upgrade(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return Fail(kFailed, "no such folder: " + folder.string());
    std::optional<gw::platform::InstanceLock> lock;
    std::string error;
    switch (gw::platform::InstanceLock::Acquire(folder, lock, error)) {
        case gw::platform::InstanceLock::Outcome::Acquired: break;
        case gw::platform::InstanceLock::Outcome::Held:
            return Fail(kFailed, "the folder " + folder.string() + " is in use by a running program");
        case gw::platform::InstanceLock::Outcome::Error: return Fail(kFailed, error);
    }
    if (!std::filesystem::is_regular_file(folder / gw::store::kDatabaseFileName, ec)) {
        return Fail(kFailed, gw::store::kMissingDatabaseMessage);
    }
    if (!HandleLeftOverBackup(folder)) return kFailed;

    gw::store::UpgradeHooks hooks;
    hooks.progress = [](const std::string& line) { std::cout << line << '\n'; };
    hooks.message = [](const std::string& text) { std::cerr << "gwtool: " << text << '\n'; };
    if (!gw::store::UpgradeSchema(folder, hooks).ok) {
        return Fail(kFailed, std::string("upgrade failed; ") + gw::store::kWorkingBackupName +
                                 " keeps the database as it was and is restored by the next start");
    }
    std::cout << "done\n";
    return kOk;
}

// A PostgreSQL store is shared by the programs of several machines and has no folder lock or
// backup file: the upgrade adds what the schema lacks in one transaction.
int UpgradePostgres(const std::string& url) {
    std::string error;
    auto db = gw::store::PostgresBackend::Open(url, error);
    if (!db) return Fail(kFailed, error);
    std::string progress;
    if (!gw::store::UpgradePostgresStore(*db, progress, error)) return Fail(kFailed, error);
    std::cout << progress << "done\n";
    return kOk;
}

int Copy(const Args& args, const std::string& folder) {
    const auto to = args.value("to");
    const auto from = args.value("from");
    if (to.has_value() == from.has_value()) return Fail(kUsage, kDbUsage);
    std::string error;
    if (!gw::store::CheckStoreUrl(to ? *to : *from, error)) return Fail(kUsage, error);
    std::vector<gw::store::CopiedTable> copied;
    const bool copied_all = to ? gw::store::CopyToPostgres(folder, *to, copied, error)
                               : gw::store::CopyFromPostgres(*from, folder, copied, error);
    if (!copied_all) return Fail(kFailed, error);
    for (const auto& table : copied) std::cout << table.name << ": " << table.rows << " rows\n";
    std::cout << "done\n";
    return kOk;
}

}  // namespace

int RunDb(const Args& args) {
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    const auto folder = args.value("folder");
    const auto database = args.value("database");
    if (args.positional().size() != 1) return Fail(kUsage, kDbUsage);
    const std::string& command = args.positional()[0];
    if (command == "upgrade" && (folder || database)) {
        // The store the folder's programs work: --database, else [store] url of its INI, else gw.db.
        std::string url;
        std::string error;
        if (!gw::store::ChosenStoreUrl(folder.value_or(""), database.value_or(""), url, error)) {
            return Fail(kUsage, error);
        }
        if (!url.empty()) return UpgradePostgres(url);
    }
    if (!folder || database) return Fail(kUsage, kDbUsage);
    if (command == "copy") return Copy(args, *folder);
    if (args.value("to") || args.value("from")) return Fail(kUsage, kDbUsage);
    if (command == "init") return Init(*folder);
    if (command == "upgrade") return Upgrade(*folder);
    return Fail(kUsage, kDbUsage);
}

}  // namespace gwtool
