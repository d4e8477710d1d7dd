#pragma once
// One row of an item table as the editors hold it: every column with its value, read once and
// written back column by column.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "store/connection.h"
#include "store/sql_identifier.h"

namespace gw::store {

using FieldValue = std::variant<std::monostate, std::int64_t, double, std::string>;

struct ItemRow {
    std::int64_t id = 0;
    std::vector<std::string> columns;
    std::vector<FieldValue> values;

    // The value of a column (names compare without case); NULL for a column the row lacks.
    const FieldValue& Value(std::string_view column) const;
    bool Has(std::string_view column) const;
};

// The table's columns in their order.
std::vector<std::string> ColumnNames(Connection& db, const std::string& table);

// The row of the id, or nothing when there is none.
std::optional<ItemRow> ReadItemRow(Connection& db, const std::string& table, std::int64_t id);

// Writes the columns into the row of the id; a column the table lacks throws StoreError.
using FieldChanges = std::vector<std::pair<std::string, FieldValue>>;
void WriteItemFields(Connection& db, const std::string& table, std::int64_t id, const FieldChanges& changes);

}  // namespace gw::store
