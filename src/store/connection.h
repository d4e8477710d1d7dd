#pragma once
// The store's connection and the way statements run on it, whichever database is behind it.
// Every value reaches SQL as a bound parameter; ids are bound as integers. Failures are thrown as
// StoreError: the step that runs the statement catches them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "store/rows.h"
#include "store/store_backend.h"
#include "store/store_error.h"

namespace SQLite {
class Database;
}  // namespace SQLite

namespace gw::store {

inline constexpr const char* kDatabaseFileName = "gw.db";
inline constexpr const char* kMissingDatabaseMessage = "程序文件夹中缺少数据库文件gw.db";
inline constexpr int kBusyTimeoutMs = 5000;

// Local time as "yyyy-mm-dd hh:nn:ss", the form every Date/Time column holds.
std::string Now();

namespace detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Yes/No is bound as 1 or 0, every other integer as a 64-bit integer; an empty optional as NULL.
template <typename T>
SqlValue ToSqlValue(const T& value) {
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return nullptr;
    } else if constexpr (std::is_same_v<T, bool>) {
        return std::int64_t{value ? 1 : 0};
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else if constexpr (IsOptional<T>::value) {
        if (value) return ToSqlValue(*value);
        return nullptr;
    } else if constexpr (std::is_array_v<T>) {
        return std::string_view(value);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        if (value == nullptr) return nullptr;
        return std::string_view(value);
    } else {
        static_assert(std::is_convertible_v<const T&, std::string_view>, "a value the store cannot bind");
        return std::string_view(value);
    }
}

}  // namespace detail

class Connection {
public:
    // Opens gw.db of the folder for reading and writing; the file is never created here.
    // Throws StoreError when it cannot be opened or is not a database.
    explicit Connection(const std::filesystem::path& folder);
    // A store on another database; `folder` is the program folder when there is one.
    explicit Connection(std::unique_ptr<StoreBackend> backend, std::filesystem::path folder = {});
    ~Connection();
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with its values bound in order; returns the number of changed rows.
    template <typename... Values>
    int Execute(const std::string& sql, const Values&... values) {
        const std::array<SqlValue, sizeof...(Values)> bound{detail::ToSqlValue(values)...};
        return backend_->Execute(sql, bound);
    }
    int ExecuteValues(const std::string& sql, std::span<const SqlValue> values) {
        return backend_->Execute(sql, values);
    }

    // Runs a query with its values bound in order; read its rows with Rows::Next().
    template <typename... Values>
    Rows Query(const std::string& sql, const Values&... values) {
        const std::array<SqlValue, sizeof...(Values)> bound{detail::ToSqlValue(values)...};
        return Rows(backend_->Query(sql, bound));
    }
    Rows QueryValues(const std::string& sql, std::span<const SqlValue> values) {
        return Rows(backend_->Query(sql, values));
    }

    std::int64_t LastInsertId() { return backend_->LastInsertId(); }
    DatabaseKind Kind() const { return backend_->Kind(); }

    void Begin(BeginMode mode) { backend_->Begin(mode); }
    void Commit() { backend_->Commit(); }
    void Rollback() { backend_->Rollback(); }

    // The program folder (downloads, logs, Gleanwright.ini); empty for a store without one.
    const std::filesystem::path& Folder() const { return folder_; }

    // How long a statement waits for another writer of gw.db; a database server queues its
    // writers itself, so elsewhere this does nothing.
    void SetBusyTimeout(int milliseconds);

    // gw.db underneath for the SQLite-only code of src/store (upgrade, copy, schema, rebuild);
    // nullptr on any other database.
    SQLite::Database* Sqlite();

private:
    std::unique_ptr<StoreBackend> backend_;
    std::filesystem::path folder_;
};

}  // namespace gw::store
