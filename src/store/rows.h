#pragma once
// The rows of one query, read one at a time. Owns the database's cursor; when a Rows dies its
// statement is released at once (no lock held, ready for the next run).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/store_backend.h"

namespace gw::store {

class Rows {
public:
    explicit Rows(std::unique_ptr<RowsSource> source);
    Rows(Rows&&) noexcept = default;
    Rows& operator=(Rows&&) noexcept = default;
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    ~Rows() = default;

    // Moves to the next row; false when there is none left (and from then on).
    bool Next();

    int ColumnCount() const;
    const std::string& ColumnName(int column) const;
    // 0-based index of the column whose name equals `name` without regard to ASCII case, or -1.
    int FindColumn(std::string_view name) const;

    // Values of the current row by 0-based index. A missing row or column throws StoreError.
    bool IsNull(int column) const;
    bool IsText(int column) const;
    bool IsReal(int column) const;
    std::int64_t Int64(int column) const;
    int Int(int column) const;
    double Double(int column) const;
    // The exact bytes; empty for NULL.
    std::string Text(int column) const;

private:
    const RowsSource& Current(int column) const;
    const std::vector<std::string>& Names() const;

    std::unique_ptr<RowsSource> source_;
    bool has_row_ = false;
    bool done_ = false;
    // Read on the first lookup by name; a query's columns do not change between rows.
    mutable std::vector<std::string> names_;
};

}  // namespace gw::store
