#pragma once
// A connection to a PostgreSQL store through libpq. Values reach SQL only as bound parameters in
// text form (a missing optional is NULL); database errors are thrown as PostgresError.
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace gw::store {

using SqlText = std::optional<std::string>;

class PostgresError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The rows a statement returned, each value as text.
class PostgresRows {
public:
    explicit PostgresRows(pg_result* result);
    int Count() const;
    int Columns() const;
    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const;

private:
    std::shared_ptr<pg_result> result_;
};

// Checks that the address is a postgresql:// (or postgres://) URL that libpq itself accepts;
// false with the reason otherwise. The address is never repeated in the reason: it may hold a password.
bool CheckStoreUrl(const std::string& url, std::string& error);

class PostgresConnection {
public:
    // Connects with UTF-8 as the client encoding. A server that is not on this machine is reached
    // over TLS with its certificate and name verified unless the address or PGSSLMODE chooses
    // another sslmode. Nothing, with libpq's reason in error, when the connection fails.
    static std::optional<PostgresConnection> Open(const std::string& url, std::string& error);

    // Runs SQL text that has no values (schema statements, transaction control).
    void Execute(const std::string& sql);
    // Runs one statement with its values bound as $1, $2, ... in order.
    PostgresRows Run(const std::string& sql, const std::vector<SqlText>& values = {});
    // Prepares a statement under a name, for statements run once per row.
    void Prepare(const std::string& name, const std::string& sql, int parameters);
    PostgresRows RunPrepared(const std::string& name, const std::vector<SqlText>& values);

private:
    explicit PostgresConnection(pg_conn* connection);
    PostgresRows Checked(pg_result* result) const;

    std::shared_ptr<pg_conn> connection_;
};

}  // namespace gw::store
