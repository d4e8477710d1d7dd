#pragma once
// What SQLite's ALTER TABLE cannot do (a new primary key column, a changed column default),
// done the way SQLite documents: a new table from an edited CREATE TABLE text, the rows copied.
#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>
#include <string_view>

namespace gw::store {

// The CREATE TABLE text with the DEFAULT clause of one column (name without case) set to
// default_sql, a literal; nothing when the text has no such column.
std::optional<std::string> WithColumnDefault(std::string_view create_sql, std::string_view column,
                                             std::string_view default_sql);

// The CREATE TABLE text with a column definition put before the first column.
std::optional<std::string> WithLeadingColumn(std::string_view create_sql, std::string_view definition);

// The CREATE TABLE text of a table, or empty when there is no such table.
std::string TableSql(SQLite::Database& db, std::string_view table);

// Replaces the table by one made from create_sql (same name), keeping the rows of every column
// the two share, the rowids, the AUTOINCREMENT counter, the indexes and the triggers. All or
// nothing: a failure throws SQLite::Exception and leaves the table as it was.
void RebuildTable(SQLite::Database& db, std::string_view table, const std::string& create_sql);

}  // namespace gw::store
