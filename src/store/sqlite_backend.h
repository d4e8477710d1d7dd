#pragma once
// The store on the program folder's gw.db. Statements are prepared once and kept, queries too:
// the loaders read the same few rows for every article, and compiling their SQL each time cost
// more than running it.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "store/store_backend.h"

namespace gw::store {

class Connection;

// Whether an SQLite result code means the database could not do the work (busy, locked, full,
// read-only, I/O, damaged file, ...) rather than a fault of the statement or its values.
bool IsSqliteMachineFault(int result_code);

class SqliteBackend final : public StoreBackend {
public:
    // Opens the existing gw.db of the folder in WAL mode with now() registered; the file is never
    // created here. Throws StoreError when it is missing, cannot be opened or is not a database.
    explicit SqliteBackend(const std::filesystem::path& folder);
    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    DatabaseKind Kind() const override { return DatabaseKind::sqlite; }
    int Execute(const std::string& sql, std::span<const SqlValue> values) override;
    std::unique_ptr<RowsSource> Query(const std::string& sql, std::span<const SqlValue> values) override;
    std::int64_t LastInsertId() override;
    void Begin(BeginMode mode) override;
    void Commit() override;
    void Rollback() override;

    SQLite::Database& Database() { return db_; }

    // A prepared statement and whether a live cursor is reading it.
    struct KeptStatement;

private:
    // The kept statement of the text, or a fresh one when the kept one is being read (a query
    // nested in the loop of the same query). Marked in use until given back.
    std::shared_ptr<KeptStatement> Take(const std::string& sql);

    SQLite::Database db_;
    // After db_, so the statements are finalised before the connection closes.
    std::unordered_map<std::string, std::shared_ptr<KeptStatement>> kept_;
};

// The gw.db underneath, for the code of src/store that only SQLite has (upgrade, table rebuild,
// copy). Throws StoreError on any other database.
SQLite::Database& SqliteDatabase(Connection& db);

}  // namespace gw::store
