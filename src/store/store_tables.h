#pragma once
// The store's tables as data: names, columns, types, defaults and indexes, read from the schema
// itself, so that whatever else needs the tables (another database's schema, a copy between
// databases) follows every change of the schema without a second list to keep.
#include <string>
#include <vector>

namespace gw::store {

enum class ColumnType { Integer, Real, Text };

// One column of a table of the schema.
struct StoreColumn {
    std::string name;
    ColumnType type = ColumnType::Text;
    bool nocase = false;         // compared without regard to case
    bool primary_key = false;
    bool autoincrement = false;  // ids never repeat, even after the last row was deleted
    bool not_null = false;
    std::string default_sql;     // the default as the schema writes it, or empty
};

struct StoreIndex {
    std::string name;
    std::vector<std::string> columns;
};

struct StoreTable {
    std::string name;
    std::vector<StoreColumn> columns;
    std::vector<StoreIndex> indexes;
};

// Every table of the current schema, in the order the schema creates them.
const std::vector<StoreTable>& StoreTables();

}  // namespace gw::store
