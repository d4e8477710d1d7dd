#include "store/item_row.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>

#include <strings.h>

namespace gw::store {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

void BindValue(SQLite::Statement& statement, int index, const FieldValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) statement.bind(index, *number);
    else if (const auto* real = std::get_if<double>(&value)) statement.bind(index, *real);
    else if (const auto* text = std::get_if<std::string>(&value)) statement.bind(index, *text);
    else statement.bind(index);
}

FieldValue ValueOf(const SQLite::Column& column) {
    if (column.isInteger()) return column.getInt64();
    if (column.isFloat()) return column.getDouble();
    if (column.isNull()) return std::monostate{};
    return column.getString();
}

}  // namespace

const FieldValue& ItemRow::Value(std::string_view column) const {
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
    auto info = db.Query("select name from pragma_table_info(?) order by cid", table);
    while (info.executeStep()) names.push_back(info.getColumn(0).getString());
    return names;
}

std::optional<ItemRow> ReadItemRow(Connection& db, const std::string& table, std::int64_t id) {
    auto query = db.Query("select * from " + QuoteIdentifier(table) + " where id=?", id);
    if (!query.executeStep()) return std::nullopt;
    ItemRow row;
    row.id = id;
    for (int i = 0; i < query.getColumnCount(); ++i) {
        row.columns.emplace_back(query.getColumnName(i));
        row.values.push_back(ValueOf(query.getColumn(i)));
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
        if (!found) throw SQLite::Exception("no such column: " + changes[i].first);
        sql += (i ? "," : "") + QuoteIdentifier(changes[i].first) + "=?";
    }
    sql += " where id=?";
    SQLite::Statement update(db.Database(), sql);
    int index = 0;
    for (const auto& change : changes) BindValue(update, ++index, change.second);
    update.bind(++index, id);
    update.exec();
}

}  // namespace gw::store
