#pragma once
// The store on a PostgreSQL server: statements in the store's dialect (sql_dialect.h), each kept
// prepared under a name of its own, every value bound. A query's rows are fetched whole, so a
// cursor can be read while other statements run on the same connection.
//
// Inside a transaction every statement runs under a savepoint: a statement that fails is undone
// alone and the transaction goes on, as it does on SQLite (PostgreSQL would otherwise refuse every
// later statement and turn the commit into a rollback). A commit that the server turned into a
// rollback all the same is reported as a failure.
//
// A lost connection is a machine fault; the next statement outside a transaction connects again.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/postgres_connection.h"
#include "store/sql_dialect.h"
#include "store/store_backend.h"

namespace gw::store {

class PostgresBackend final : public StoreBackend {
public:
    // Connects to a postgresql:// address; nothing, with the reason in error, when that fails.
    static std::unique_ptr<PostgresBackend> Open(const std::string& url, std::string& error);

    DatabaseKind Kind() const override { return DatabaseKind::postgres; }
    int Execute(const std::string& sql, std::span<const SqlValue> values) override;
    std::unique_ptr<RowsSource> Query(const std::string& sql, std::span<const SqlValue> values) override;
    std::int64_t LastInsertId() override;
    void Begin(BeginMode mode) override;
    void Commit() override;
    void Rollback() override;

private:
    struct Prepared {
        std::string name;
        PostgresStatement statement;
        // What the server made of each parameter: a number's place takes blank text as NULL.
        std::vector<bool> number_parameters;
    };

    explicit PostgresBackend(PostgresConnection connection);
    void SetUpSession();
    void EnsureConnected();
    PostgresRows Run(const std::string& sql, std::span<const SqlValue> values);
    PostgresRows RunStatement(const std::string& sql, std::span<const SqlValue> values);
    const Prepared& PreparedFor(const std::string& sql);
    void ForgetPrepared();

    PostgresConnection connection_;
    std::unordered_map<std::string, Prepared> prepared_;
    int next_name_ = 0;
    // A savepoint of the running transaction is open (one statement's undo point).
    bool savepoint_open_ = false;
};

}  // namespace gw::store
