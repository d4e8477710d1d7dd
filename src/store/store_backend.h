#pragma once
// What a database must offer the store: statements in the store's one dialect with bound values,
// a cursor over the rows, the id of the last insert and transactions. One implementation per
// database (SQLite's gw.db, PostgreSQL); Connection is the front everybody else uses.
//
// The dialect is SQLite's, kept portable: `?` placeholders, "limit n", now() as the local time
// text "yyyy-mm-dd hh:nn:ss", instr(a, b), coalesce, on conflict ... do update / do nothing,
// Yes/No columns as 0/1 integers. A backend for another database rewrites what it must (for
// PostgreSQL: `?` as $1, $2 ..., now() as the schema's text function) and nothing above the
// store sees the difference. SQLite-only statements (pragma, sqlite_master) stay in the SQLite
// parts of src/store (upgrade, copy).
//
// Every failure is thrown as StoreError.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace gw::store {

// One bound value. Text is a view: it lives as long as the call that binds it.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string_view>;

// The rows of one query, read one at a time. Column values of the current row; indexes are 0-based.
class RowsSource {
public:
    virtual ~RowsSource() = default;
    // Moves to the next row; false when there is none left.
    virtual bool Next() = 0;
    virtual int ColumnCount() const = 0;
    virtual std::string ColumnName(int column) const = 0;
    virtual bool IsNull(int column) const = 0;
    // True when the stored value is text (an editor may have left empty text in a number column).
    virtual bool IsText(int column) const = 0;
    // True when the stored value is a floating-point number (an editor shows 2.0 apart from 2).
    virtual bool IsReal(int column) const = 0;
    virtual std::int64_t Int64(int column) const = 0;
    virtual double Double(int column) const = 0;
    // The exact bytes, embedded NULs included; empty for NULL.
    virtual std::string Text(int column) const = 0;
};

enum class BeginMode {
    deferred,
    // Takes the write lock at once: for a step that reads and then writes while other workers write.
    immediate,
};

// Which database a backend talks to. Only src/store asks, for the few statements that must differ
// (the upgrade's catalog reads, the lease query's row locks).
enum class DatabaseKind { sqlite, postgres };

class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    virtual DatabaseKind Kind() const = 0;
    // Runs one statement; returns the number of changed rows.
    virtual int Execute(const std::string& sql, std::span<const SqlValue> values) = 0;
    virtual std::unique_ptr<RowsSource> Query(const std::string& sql, std::span<const SqlValue> values) = 0;
    // The id given to the row of the last insert on this connection.
    virtual std::int64_t LastInsertId() = 0;
    virtual void Begin(BeginMode mode) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
};

}  // namespace gw::store
