#pragma once
// The store on PostgreSQL: the one place where its SQL differs from SQLite's. The schema is made
// from the same tables as gw.db (store_tables.h) with the same columns, defaults and meanings:
// - integers are bigint, as SQLite's are 64-bit; Yes/No stays an integer holding 1 or 0, so every
//   statement that binds, compares or sums it means the same on both databases;
// - names, titles and links that compare without case are citext;
// - ids that never repeat are identity columns, dates are text "yyyy-mm-dd hh:nn:ss".
#include <string>
#include <string_view>

#include "store/store_tables.h"

namespace gw::store {

// A table, column or index name as PostgreSQL holds it: lower case, since PostgreSQL folds
// unquoted names to lower case while SQLite compares them without case, so statements written
// either way find it.
std::string PostgresName(std::string_view name);

// The same name quoted as an identifier.
std::string PostgresIdentifier(std::string_view name);

// The column's type and default in PostgreSQL's terms, e.g. "citext default ''".
std::string PostgresColumnDefinition(const StoreColumn& column);

// Every statement that creates the store in an empty PostgreSQL database: the citext extension,
// the tables and their indexes (the base row is not part of it).
std::string PostgresSchemaSql();

}  // namespace gw::store
