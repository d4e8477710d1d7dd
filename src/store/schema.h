#pragma once
// The current schema of gw.db and the creation of a new database file.
#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <functional>
#include <string>

namespace gw::store {

inline constexpr const char* kSchemaVersion = "2.6";

// The seven tables and their indexes, in SQLite's dialect. Jet types map as:
// AutoNumber = integer primary key autoincrement (ids never repeat), Long/Byte/Yes-No = integer
// (Yes/No holds 1 or 0), Double = real, Text/Memo = text, Date/Time = text "yyyy-mm-dd hh:nn:ss".
// Names, titles and links compare without case. Then the table of the plans' leases.
const std::string& SchemaSql();

// The table of the plans' leases alone, created when missing (an upgrade adds it to older files).
const std::string& LeaseTableSql();

// Creates the seven tables in an empty database and inserts the one base row.
void CreateSchema(SQLite::Database& db);

// Writes a new gw.db (WAL journal) into the folder, which is created when missing.
// An existing gw.db is never touched: that, like every other failure, gives false and the reason.
bool CreateDatabase(const std::filesystem::path& folder, std::string& error);

// As CreateDatabase, with `fill` run on the new database after the schema and before it becomes
// gw.db: an exception from it fails the creation and leaves no gw.db behind.
bool CreateDatabaseWith(const std::filesystem::path& folder, const std::function<void(SQLite::Database&)>& fill,
                        std::string& error);

}  // namespace gw::store
