#include "store/row.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>

#include <strings.h>

namespace gw::store {
namespace {

SQLite::Column ColumnOf(const SQLite::Statement& row, std::string_view name) {
    const int index = FindColumn(row, name);
    if (index < 0) {
        throw SQLite::Exception("no such column: " + std::string(name));
    }
    return row.getColumn(index);
}

}  // namespace

int FindColumn(const SQLite::Statement& row, std::string_view name) {
    for (int i = 0; i < row.getColumnCount(); ++i) {
        const char* column = row.getColumnName(i);
        if (std::string_view(column).size() == name.size() &&
            strncasecmp(column, name.data(), name.size()) == 0) {
            return i;
        }
    }
    return -1;
}

bool HasColumn(const SQLite::Statement& row, std::string_view name) { return FindColumn(row, name) >= 0; }

bool IsNull(const SQLite::Statement& row, std::string_view name) { return ColumnOf(row, name).isNull(); }

int ReadInt(const SQLite::Statement& row, std::string_view name) { return ColumnOf(row, name).getInt(); }

std::int64_t ReadInt64(const SQLite::Statement& row, std::string_view name) {
    return ColumnOf(row, name).getInt64();
}

double ReadDouble(const SQLite::Statement& row, std::string_view name) { return ColumnOf(row, name).getDouble(); }

bool ReadBool(const SQLite::Statement& row, std::string_view name) { return ColumnOf(row, name).getInt64() != 0; }

std::string ReadText(const SQLite::Statement& row, std::string_view name) {
    const SQLite::Column column = ColumnOf(row, name);
    if (column.isNull()) return {};
    // getString keeps embedded NUL bytes and the exact length.
    return column.getString();
}

std::optional<int> ReadOptionalInt(const SQLite::Statement& row, std::string_view name) {
    const SQLite::Column column = ColumnOf(row, name);
    // An editor that cleared a number field may have stored empty text: that is "empty" too.
    if (column.isNull() || (column.isText() && column.getString().find_first_not_of(" \t\r\n") == std::string::npos)) {
        return std::nullopt;
    }
    return column.getInt();
}

}  // namespace gw::store
