#include "store/sqlite_backend.h"

#include <sqlite3.h>

#include <SQLiteCpp/Exception.h>

#include <system_error>
#include <utility>
#include <variant>

#include "store/connection.h"
#include "store/store_error.h"

namespace gw::store {

struct SqliteBackend::KeptStatement {
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    std::unique_ptr<sqlite3_stmt, Finalize> handle;
    bool in_use = false;
};

namespace {

using KeptStatement = SqliteBackend::KeptStatement;

[[noreturn]] void ThrowError(sqlite3* db, int result_code) {
    throw StoreError(sqlite3_errmsg(db), IsSqliteMachineFault(result_code));
}

// Runs a call of the wrapper library with its exception turned into the store's.
template <typename Call>
auto Converted(Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const SQLite::Exception& error) {
        throw StoreError(error.what(), IsSqliteMachineFault(error.getErrorCode()));
    }
}

void SqlNow(sqlite3_context* context, int, sqlite3_value**) {
    const std::string text = Now();
    sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

SQLite::Database OpenExisting(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kDatabaseFileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw StoreError(kMissingDatabaseMessage);
    // Without OPEN_CREATE a file that vanished in between is an error, not a new empty database.
    return Converted([&] { return SQLite::Database(file, SQLite::OPEN_READWRITE, kBusyTimeoutMs); });
}

// Binds the values in order. Text bound for a cursor is copied, since the caller's value may be
// gone before the rows are read; a statement run at once may use the caller's bytes.
void BindValues(sqlite3* db, sqlite3_stmt* statement, std::span<const SqlValue> values, bool copy_text) {
    int index = 0;
    for (const SqlValue& value : values) {
        ++index;
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(value)) {
            rc = sqlite3_bind_null(statement, index);
        } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* real = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(statement, index, *real);
        } else {
            const std::string_view text = std::get<std::string_view>(value);
            // A null pointer would bind NULL: empty text stays text.
            rc = sqlite3_bind_text64(statement, index, text.data() ? text.data() : "", text.size(),
                                     copy_text ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) ThrowError(db, rc);
    }
}

// Leaves a statement ready for its next run: reset (no lock held) and without values.
void Release(KeptStatement& kept) {
    sqlite3_reset(kept.handle.get());
    sqlite3_clear_bindings(kept.handle.get());
    kept.in_use = false;
}

class SqliteRows final : public RowsSource {
public:
    SqliteRows(sqlite3* db, std::shared_ptr<KeptStatement> kept) : db_(db), kept_(std::move(kept)) {}
    ~SqliteRows() override { Release(*kept_); }
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;

    bool Next() override {
        // Stepping a finished statement would start it again.
        if (done_) return false;
        const int rc = sqlite3_step(Handle());
        if (rc == SQLITE_ROW) return true;
        done_ = true;
        if (rc != SQLITE_DONE) ThrowError(db_, rc);
        return false;
    }
    int ColumnCount() const override { return sqlite3_column_count(Handle()); }
    std::string ColumnName(int column) const override {
        const char* name = sqlite3_column_name(Handle(), column);
        return name ? name : "";
    }
    bool IsNull(int column) const override { return Type(column) == SQLITE_NULL; }
    bool IsText(int column) const override {
        // Bytes stored as a blob read as text too.
        const int type = Type(column);
        return type == SQLITE_TEXT || type == SQLITE_BLOB;
    }
    bool IsReal(int column) const override { return Type(column) == SQLITE_FLOAT; }
    std::int64_t Int64(int column) const override { return sqlite3_column_int64(Handle(), column); }
    double Double(int column) const override { return sqlite3_column_double(Handle(), column); }
    std::string Text(int column) const override {
        // The bytes first, then their count: the count is of the form just asked for.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(Handle(), column));
        const int size = sqlite3_column_bytes(Handle(), column);
        return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
    }

private:
    sqlite3_stmt* Handle() const { return kept_->handle.get(); }
    int Type(int column) const { return sqlite3_column_type(Handle(), column); }

    sqlite3* db_;
    std::shared_ptr<KeptStatement> kept_;
    bool done_ = false;
};

}  // namespace

bool IsSqliteMachineFault(int result_code) {
    switch (result_code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_CORRUPT:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
        case SQLITE_NOTADB: return true;
        default: return false;
    }
}

SqliteBackend::SqliteBackend(const std::filesystem::path& folder) : db_(OpenExisting(folder)) {
    Converted([&] {
        // Reading the schema proves the file is a database before anything relies on it.
        db_.execAndGet("select count(*) from sqlite_master");
        db_.exec("pragma journal_mode=wal");
        db_.createFunction("now", 0, false, nullptr, &SqlNow, nullptr, nullptr, nullptr);
    });
}

SqliteBackend::~SqliteBackend() = default;

std::shared_ptr<KeptStatement> SqliteBackend::Take(const std::string& sql) {
    // Statements built with values in their text would pile up: past this many, start afresh.
    // A statement still being read stays with its cursor.
    constexpr std::size_t kMostKept = 64;
    const auto found = kept_.find(sql);
    if (found != kept_.end() && !found->second->in_use) {
        found->second->in_use = true;
        return found->second;
    }
    auto fresh = std::make_shared<KeptStatement>();
    sqlite3_stmt* handle = nullptr;
    const int rc = sqlite3_prepare_v3(db_.getHandle(), sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &handle, nullptr);
    fresh->handle.reset(handle);
    if (rc != SQLITE_OK) ThrowError(db_.getHandle(), rc);
    if (!handle) throw StoreError("not an SQL statement: " + sql);
    fresh->in_use = true;
    if (found == kept_.end()) {
        if (kept_.size() >= kMostKept) kept_.clear();
        kept_.emplace(sql, fresh);
    }
    return fresh;
}

int SqliteBackend::Execute(const std::string& sql, std::span<const SqlValue> values) {
    const std::shared_ptr<KeptStatement> kept = Take(sql);
    struct GiveBack {
        KeptStatement& kept;
        ~GiveBack() { Release(kept); }
    } const give_back{*kept};
    sqlite3* db = db_.getHandle();
    BindValues(db, kept->handle.get(), values, false);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(kept->handle.get());
    if (rc != SQLITE_DONE) ThrowError(db, rc);
    return sqlite3_changes(db);
}

std::unique_ptr<RowsSource> SqliteBackend::Query(const std::string& sql, std::span<const SqlValue> values) {
    std::shared_ptr<KeptStatement> kept = Take(sql);
    // From here the cursor gives the statement back, also when binding fails.
    auto rows = std::make_unique<SqliteRows>(db_.getHandle(), kept);
    BindValues(db_.getHandle(), kept->handle.get(), values, true);
    return rows;
}

std::int64_t SqliteBackend::LastInsertId() { return db_.getLastInsertRowid(); }

void SqliteBackend::Begin(BeginMode mode) {
    Converted([&] { db_.exec(mode == BeginMode::immediate ? "begin immediate" : "begin"); });
}

void SqliteBackend::Commit() {
    Converted([&] { db_.exec("commit"); });
}

void SqliteBackend::Rollback() {
    Converted([&] { db_.exec("rollback"); });
}

SQLite::Database& SqliteDatabase(Connection& db) {
    SQLite::Database* sqlite = db.Sqlite();
    if (!sqlite) throw StoreError("this works on the embedded gw.db only");
    return *sqlite;
}

}  // namespace gw::store
