/*
 * Reads the current row's values by column name. Each reader resolves the name through ColumnOf,
 * which throws StoreError for an unknown name, then reads by index through Rows, which throws in
 * turn when no row is current.
 */
#include "store/row.h"

#include "store/store_error.h"

namespace gw::store {
namespace {

// Turns FindColumn's -1 into a StoreError that names the missing column.
int ColumnOf(const Rows& row, std::string_view name) {
    const int index = row.FindColumn(name);
    if (index < 0) throw StoreError("no such column: " + std::string(name));
    return index;
}

}  // namespace

int FindColumn(const Rows& row, std::string_view name) { return row.FindColumn(name); }

bool HasColumn(const Rows& row, std::string_view name) { return row.FindColumn(name) >= 0; }

bool IsNull(const Rows& row, std::string_view name) { return row.IsNull(ColumnOf(row, name)); }

int ReadInt(const Rows& row, std::string_view name) { return row.Int(ColumnOf(row, name)); }

std::int64_t ReadInt64(const Rows& row, std::string_view name) { return row.Int64(ColumnOf(row, name)); }

double ReadDouble(const Rows& row, std::string_view name) { return row.Double(ColumnOf(row, name)); }

// Any non-zero value is true, so a stored -1 and a stored 1 both read as true.
bool ReadBool(const Rows& row, std::string_view name) { return row.Int64(ColumnOf(row, name)) != 0; }

std::string ReadText(const Rows& row, std::string_view name) { return row.Text(ColumnOf(row, name)); }

std::optional<int> ReadOptionalInt(const Rows& row, std::string_view name) {
    const int column = ColumnOf(row, name);
    // An editor that cleared a number field may have stored empty text: that is "empty" too.
    if (row.IsNull(column) || (row.IsText(column) && row.Text(column).find_first_not_of(" \t\r\n") == std::string::npos)) {
        // find_first_not_of gives npos for empty or whitespace-only text, so both "" and " " end
        // here as no value.
        return std::nullopt;
    }
    return row.Int(column);
}

}  // namespace gw::store
