/*
 * Reads one row of an item table into parallel lists of column names and values, and writes chosen
 * columns back. ReadItemRow copies every column with its SQL type kept in a FieldValue.
 * WriteItemFields checks each changed name against the table's columns, builds a single update
 * statement and binds the values in the same order. Column lookups ignore ASCII case.
 */
#include "store/item_row.h"

#include "store/table_columns.h"

#include <strings.h>

namespace gw::store {
namespace {

// Lengths are compared first and then strncasecmp runs over that length, so "ID" matches "id" but
// "id2" does not.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

SqlValue BoundValue(const FieldValue& value) {
    // monostate, the remaining alternative, becomes nullptr.
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* text = std::get_if<std::string>(&value)) return std::string_view(*text);
    return nullptr;
}

FieldValue ValueOf(const Rows& row, int column) {
    if (row.IsNull(column)) return std::monostate{};
    // The checks run in this order: NULL, real, text; any other storage class is read as an
    // integer.
    if (row.IsReal(column)) return row.Double(column);
    if (row.IsText(column)) return row.Text(column);
    return row.Int64(column);
}

}  // namespace

const FieldValue& ItemRow::Value(std::string_view column) const {
    // It is a function-local static, so the reference returned for a missing column stays valid.
    static const FieldValue null_value;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (SameName(columns[i], column)) return values[i];
    return null_value;
}

bool ItemRow::Has(std::string_view column) const {
    for (const std::string& name : columns)
        if (SameName(name, column)) return true;
    return false;
}

std::vector<std::string> ColumnNames(Connection& db, const std::string& table) {
    std::vector<std::string> names;
    for (TableColumn& column : ReadTableColumns(db, table)) names.push_back(std::move(column.name));
    return names;
}

std::optional<ItemRow> ReadItemRow(Connection& db, const std::string& table, std::int64_t id) {
    auto query = db.Query("select * from " + QuoteIdentifier(table) + " where id=?", id);
    if (!query.Next()) return std::nullopt;
    ItemRow row;
    row.id = id;
    for (int i = 0; i < query.ColumnCount(); ++i) {
        row.columns.emplace_back(query.ColumnName(i));
        row.values.push_back(ValueOf(query, i));
    }
    return row;
}

void WriteItemFields(Connection& db, const std::string& table, std::int64_t id, const FieldChanges& changes) {
    if (changes.empty()) return;
    // Column names come from the program, but only the table's own are put into the statement.
    const std::vector<std::string> known = ColumnNames(db, table);
    std::string sql = "update " + QuoteIdentifier(table) + " set ";
    for (std::size_t i = 0; i < changes.size(); ++i) {
        bool found = false;
        for (const std::string& name : known) found = found || SameName(name, changes[i].first);
        // Every name is checked before the statement runs, so an unknown column throws with
        // nothing written.
        if (!found) throw StoreError("no such column: " + changes[i].first);
        sql += (i ? "," : "") + QuoteIdentifier(changes[i].first) + "=?";
    }
    sql += " where id=?";
    std::vector<SqlValue> values;
    values.reserve(changes.size() + 1);
    for (const auto& change : changes) values.push_back(BoundValue(change.second));
    // id is bound last to match the where clause that follows the set list.
    values.emplace_back(id);
    db.ExecuteValues(sql, values);
}

}  // namespace gw::store
