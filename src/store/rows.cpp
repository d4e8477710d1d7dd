/*
 * Wraps a RowsSource cursor and adds the rules the readers rely on. Next stops asking the source
 * once it has reported the end, and column names are fetched once and cached. Every value read
 * goes through Current, which refuses to read when no row is current or the index lies outside the
 * source's columns.
 */
#include "store/rows.h"

#include <strings.h>

#include <utility>

#include "store/store_error.h"

namespace gw::store {

Rows::Rows(std::unique_ptr<RowsSource> source) : source_(std::move(source)) {}

bool Rows::Next() {
    // done_ makes the end sticky: after the source returns false it is never stepped again.
    if (done_ || !source_) return false;
    has_row_ = source_->Next();
    done_ = !has_row_;
    return has_row_;
}

int Rows::ColumnCount() const { return source_ ? source_->ColumnCount() : 0; }

const std::vector<std::string>& Rows::Names() const {
    // Filled on first use; the mutable names_ lets the const lookups cache it.
    if (names_.empty() && source_) {
        const int count = source_->ColumnCount();
        names_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) names_.push_back(source_->ColumnName(i));
    }
    return names_;
}

const std::string& Rows::ColumnName(int column) const {
    const std::vector<std::string>& names = Names();
    if (column < 0 || static_cast<std::size_t>(column) >= names.size()) {
        throw StoreError("column index out of range: " + std::to_string(column));
    }
    return names[static_cast<std::size_t>(column)];
}

int Rows::FindColumn(std::string_view name) const {
    const std::vector<std::string>& names = Names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Lengths are compared first so that strncasecmp compares whole names: "Name" matches
        // "NAME" but not "Names". With duplicate names the lowest index wins.
        if (names[i].size() == name.size() && strncasecmp(names[i].data(), name.data(), name.size()) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const RowsSource& Rows::Current(int column) const {
    // has_row_ is set only by a successful Next, which needs source_, so the dereference below
    // always has a source behind it.
    if (!has_row_) throw StoreError("no current row to read a column from");
    if (column < 0 || column >= source_->ColumnCount()) {
        throw StoreError("column index out of range: " + std::to_string(column));
    }
    return *source_;
}

bool Rows::IsNull(int column) const { return Current(column).IsNull(column); }
bool Rows::IsText(int column) const { return Current(column).IsText(column); }
bool Rows::IsReal(int column) const { return Current(column).IsReal(column); }
std::int64_t Rows::Int64(int column) const { return Current(column).Int64(column); }
int Rows::Int(int column) const { return static_cast<int>(Current(column).Int64(column)); }
double Rows::Double(int column) const { return Current(column).Double(column); }
std::string Rows::Text(int column) const { return Current(column).Text(column); }

}  // namespace gw::store
