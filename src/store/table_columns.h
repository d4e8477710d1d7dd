#pragma once
// The columns of one of the store's tables, in their order, with their names spelt as the schema
// spells them, whichever database holds the store.
#include <string>
#include <vector>

#include "store/connection.h"

namespace gw::store {

struct TableColumn {
    std::string name;
    // The declared type: "integer", "real", "text" and the like.
    std::string type;
};

// gw.db is asked for its own columns (an older file may lack some); PostgreSQL stores are made and
// upgraded from the schema's description (store_tables.h), whose names keep their case there.
std::vector<TableColumn> ReadTableColumns(Connection& db, const std::string& table);

}  // namespace gw::store
