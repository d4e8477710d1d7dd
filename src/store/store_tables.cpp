/*
 * Learns the store's tables by running the schema in a throwaway in-memory SQLite database and
 * reading its catalogue back: table names in creation order, each column's type, nullness,
 * default, collation and key flags, and the indexes made explicitly. StoreTables builds this once
 * and keeps it.
 */
#include "store/store_tables.h"

#include <sqlite3.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cctype>
#include <stdexcept>

#include "store/schema.h"

namespace gw::store {
namespace {

// Only the three declared types are accepted, in any case: "INTEGER" gives Integer, while any
// other declaration, or none, throws logic_error.
ColumnType TypeOf(const std::string& table, const std::string& column, std::string declared) {
    for (char& c : declared) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (declared == "integer") return ColumnType::Integer;
    if (declared == "real") return ColumnType::Real;
    if (declared == "text") return ColumnType::Text;
    throw std::logic_error("the schema gives " + table + "." + column + " the type " + declared);
}

StoreColumn ReadColumn(SQLite::Database& db, const std::string& table, SQLite::Statement& info) {
    StoreColumn column;
    column.name = info.getColumn(0).getString();
    column.not_null = info.getColumn(2).getInt() != 0;
    column.default_sql = info.getColumn(3).isNull() ? std::string() : info.getColumn(3).getString();
    const char* declared = nullptr;
    const char* collation = nullptr;
    int not_null = 0;
    int primary_key = 0;
    int autoincrement = 0;
    if (sqlite3_table_column_metadata(db.getHandle(), "main", table.c_str(), column.name.c_str(), &declared,
                                      &collation, &not_null, &primary_key, &autoincrement) != SQLITE_OK) {
        throw std::logic_error("no column metadata for " + table + "." + column.name);
    }
    column.type = TypeOf(table, column.name, declared ? declared : "");
    column.nocase = collation && sqlite3_stricmp(collation, "nocase") == 0;
    column.primary_key = primary_key != 0;
    column.autoincrement = autoincrement != 0;
    return column;
}

std::vector<StoreTable> ReadTables() {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    db.exec(SchemaSql());
    std::vector<StoreTable> tables;
    // sqlite_master's rowid order follows creation order; internal sqlite* tables such as
    // sqlite_sequence are left out.
    SQLite::Statement names(db, "select name from sqlite_master where type = 'table' and name not like 'sqlite%' "
                                "order by rowid");
    while (names.executeStep()) tables.push_back({names.getColumn(0).getString(), {}, {}});
    for (auto& table : tables) {
        SQLite::Statement info(db, "select name, type, \"notnull\", dflt_value from pragma_table_info(?) order by cid");
        info.bind(1, table.name);
        while (info.executeStep()) table.columns.push_back(ReadColumn(db, table.name, info));
        // Origin 'c' keeps indexes made by CREATE INDEX and skips those behind UNIQUE or PRIMARY
        // KEY.
        SQLite::Statement indexes(db, "select name from pragma_index_list(?) where origin = 'c' order by name");
        indexes.bind(1, table.name);
        while (indexes.executeStep()) {
            StoreIndex index{indexes.getColumn(0).getString(), {}};
            SQLite::Statement columns(db, "select name from pragma_index_info(?) order by seqno");
            columns.bind(1, index.name);
            while (columns.executeStep()) index.columns.push_back(columns.getColumn(0).getString());
            table.indexes.push_back(std::move(index));
        }
    }
    return tables;
}

}  // namespace

const std::vector<StoreTable>& StoreTables() {
    // Initialised on the first call only, even with concurrent callers.
    static const std::vector<StoreTable> tables = ReadTables();
    return tables;
}

}  // namespace gw::store
