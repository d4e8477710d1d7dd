#pragma once
// Writing and reading whole database files, for the tests of the upgrade and its backups.
#include "store/schema.h"
#include "support/old_databases.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace gwtest {

// A new file made by the statements.
inline void WriteDatabase(const std::filesystem::path& file, std::initializer_list<std::string_view> sql) {
    SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (std::string_view part : sql) db.exec(std::string(part));
}

// A file of the current schema with an older softver and the old automatic list columns, then
// the statements.
inline void WriteCurrentSchemaAt(const std::filesystem::path& file, const std::string& softver,
                                 std::initializer_list<std::string_view> sql = {}) {
    SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    gw::store::CreateSchema(db);
    db.exec(kAutomaticListColumnsSql);
    SQLite::Statement version(db, "update base set softver=?");
    version.bind(1, softver);
    version.exec();
    for (std::string_view part : sql) db.exec(std::string(part));
}

// A file as 2.4.7 left it, then the statements.
inline void Write247(const std::filesystem::path& file, std::initializer_list<std::string_view> sql = {}) {
    WriteCurrentSchemaAt(file, "2.4.7", {kBackTo247Sql});
    WriteDatabase(file, sql);
}

// The first value of a query as text; NULL reads as "NULL".
inline std::string Value(const std::filesystem::path& file, const std::string& sql) {
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    SQLite::Statement query(db, sql);
    if (!query.executeStep()) return "(no row)";
    return query.getColumn(0).isNull() ? "NULL" : query.getColumn(0).getString();
}

// Column names of a table, lower-cased.
inline std::set<std::string> Columns(const std::filesystem::path& file, const std::string& table) {
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    SQLite::Statement info(db, "select lower(name) from pragma_table_info(?)");
    info.bind(1, table);
    std::set<std::string> names;
    while (info.executeStep()) names.insert(info.getColumn(0).getString());
    return names;
}

}  // namespace gwtest
