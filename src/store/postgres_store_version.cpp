/*
 * Decides whether a PostgreSQL database holds a usable store by reading base.softver, and upgrades
 * one in place. ReadPostgresStoreVersion classifies the store as missing, older or current, and
 * PostgresStoreRefusal turns that state into a message. UpgradePostgresStore reads the version
 * outside any transaction, then in one immediate transaction creates the absent tables, columns
 * and indexes from StoreTables() and records kSchemaVersion. Catalog lookups bind names through ?
 * placeholders, quoted with PostgresIdentifier or lower-cased with PostgresName to match how each
 * catalog stores them.
 */
#include "store/postgres_store_version.h"

#include <vector>

#include "store/postgres_schema.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "store/store_tables.h"
#include "store/versions.h"

namespace gw::store {
namespace {

// The oldest schema a store on PostgreSQL can have: the one gwtool db copy first wrote.
constexpr const char* kFirstPostgresSchema = "2.6";

// Reads the first column of the first row as an integer; no row at all counts as false.
bool Exists(StoreBackend& db, const std::string& sql, std::string_view name, std::string_view column = {}) {
    std::vector<SqlValue> values{name};
    if (!column.empty()) values.emplace_back(column);
    auto rows = db.Query(sql, values);
    return rows->Next() && rows->Int64(0) != 0;
}

bool HasTable(StoreBackend& db, const std::string& table) {
    // to_regclass takes the quoted identifier, so the name resolves exactly as created, and it
    // yields null rather than an error when no such relation exists.
    return Exists(db, "select to_regclass(?) is not null", PostgresIdentifier(table));
}

bool HasColumn(StoreBackend& db, const std::string& table, const std::string& column) {
    // information_schema holds folded lower-case names, so the plain lower-cased name is bound
    // rather than a quoted one. current_schema() keeps same-named tables in other schemas from
    // counting.
    return Exists(db,
                  "select count(*) from information_schema.columns where table_schema = current_schema() and "
                  "table_name = ? and column_name = ?",
                  PostgresName(table), PostgresName(column));
}

std::string CreateIndex(const StoreTable& table, const StoreIndex& index) {
    // "if not exists" lets every upgrade issue all indexes again without failing on those already
    // present.
    std::string sql = "create index if not exists " + PostgresIdentifier(index.name) + " on " +
                      PostgresIdentifier(table.name) + " (";
    for (std::size_t i = 0; i < index.columns.size(); ++i) sql += (i ? ", " : "") + PostgresIdentifier(index.columns[i]);
    return sql + ")";
}

// An absent table is created with all its columns. An existing one gets only the columns it lacks,
// and each addition appends one line to progress.
void AddMissing(StoreBackend& db, std::string& progress) {
    for (const StoreTable& table : StoreTables()) {
        if (!HasTable(db, table.name)) {
            std::string sql = "create table " + PostgresIdentifier(table.name) + " (";
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                sql += (i ? ", " : "") + PostgresIdentifier(table.columns[i].name) + " " +
                       PostgresColumnDefinition(table.columns[i]);
            }
            db.Execute(sql + ")", {});
            progress += "table " + table.name + " added\n";
        } else {
            for (const StoreColumn& column : table.columns) {
                if (HasColumn(db, table.name, column.name)) continue;
                db.Execute("alter table " + PostgresIdentifier(table.name) + " add column " +
                               PostgresIdentifier(column.name) + " " + PostgresColumnDefinition(column),
                           {});
                progress += "column " + table.name + "." + column.name + " added\n";
            }
        }
        for (const StoreIndex& index : table.indexes) db.Execute(CreateIndex(table, index), {});
    }
}

}  // namespace

PostgresStoreVersion ReadPostgresStoreVersion(StoreBackend& db) {
    PostgresStoreVersion version;
    // No base table, or an empty one, leaves the state missing.
    if (!HasTable(db, "base")) return version;
    auto rows = db.Query("select softver from base limit 1", {});
    if (!rows->Next()) return version;
    version.softver = rows->Text(0);
    // Only a version that compares lower than this program's counts as older; an equal or newer
    // one counts as current, so a newer store is never refused here.
    version.state = CompareVersions(version.softver, kSchemaVersion) < 0 ? PostgresStoreState::older
                                                                         : PostgresStoreState::current;
    return version;
}

std::string PostgresStoreRefusal(const PostgresStoreVersion& version) {
    switch (version.state) {
        case PostgresStoreState::missing:
            return "the PostgreSQL database holds no store; move one there with gwtool db copy --to URL --folder DIR";
        case PostgresStoreState::older:
            return "the PostgreSQL store is of schema " + version.softver + ", this program needs " + kSchemaVersion +
                   "; bring it up with gwtool db upgrade --database URL";
        case PostgresStoreState::current: return {};
    }
    // Reached only for a value outside the enum.
    return {};
}

bool UpgradePostgresStore(StoreBackend& db, std::string& progress, std::string& error) {
    progress.clear();
    try {
        const PostgresStoreVersion version = ReadPostgresStoreVersion(db);
        if (version.state == PostgresStoreState::missing) {
            error = PostgresStoreRefusal(version);
            return false;
        }
        // Stores below kFirstPostgresSchema are refused, since only the additions of the current
        // schema are run here.
        if (CompareVersions(version.softver, kFirstPostgresSchema) < 0) {
            error = "the PostgreSQL store is of schema " + version.softver + ", older than any store gwtool db copy writes";
            return false;
        }
        db.Begin(BeginMode::immediate);
        try {
            // A current store also gets any missing parts added; only the version write is kept
            // for older ones, so a newer version is never lowered.
            AddMissing(db, progress);
            if (version.state == PostgresStoreState::older) {
                db.Execute("update base set softver=?", std::vector<SqlValue>{std::string_view(kSchemaVersion)});
                progress += "schema " + version.softver + " -> " + kSchemaVersion + "\n";
            }
            db.Commit();
        } catch (...) {
            // Rolled back before rethrowing, so a StoreError becomes false with nothing changed.
            // Any other exception propagates after the rollback.
            db.Rollback();
            throw;
        }
    } catch (const StoreError& e) {
        error = std::string("upgrade of the PostgreSQL store failed: ") + e.what();
        // Cleared so the caller never reports additions that were rolled back.
        progress.clear();
        return false;
    }
    return true;
}

}  // namespace gw::store
