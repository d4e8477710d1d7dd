#pragma once
// QuoteIdentifier: a table, index or column name as an SQL identifier, for the statements whose
// names come from the schema (values are always bound, never quoted).
#include <string>
#include <string_view>

namespace gw::store {

// "name" with every " doubled.
std::string QuoteIdentifier(std::string_view name);

}  // namespace gw::store
