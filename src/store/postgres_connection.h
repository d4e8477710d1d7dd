#pragma once
// A connection to a PostgreSQL store through libpq. Values reach SQL only as bound parameters in
// text form (a missing optional is NULL); database errors are thrown as PostgresError.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/store_error.h"

struct pg_conn;
struct pg_result;

namespace gw::store {

using SqlText = std::optional<std::string>;

// A machine fault (StoreError::MachineFault) is a lost connection or an error of the server's
// state rather than of the statement: see IsMachineFaultState.
class PostgresError : public StoreError {
public:
    explicit PostgresError(const std::string& message, bool machine_fault = false, std::string sqlstate = {})
        : StoreError(message, machine_fault), sqlstate_(std::move(sqlstate)) {}
    // The server's SQLSTATE, empty when the failure was not the server's answer.
    const std::string& SqlState() const { return sqlstate_; }

private:
    std::string sqlstate_;
};

// True for the SQLSTATEs of a server that cannot do the work now (connection, resources, shut
// down, lock time-out, serialization failure, deadlock, I/O): worth a pause and another try.
bool IsMachineFaultState(const std::string& sqlstate);

// The rows a statement returned, each value as text.
class PostgresRows {
public:
    explicit PostgresRows(pg_result* result);
    int Count() const;
    int Columns() const;
    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const;
    // The column's name as the server gives it (unquoted names in lower case).
    std::string ColumnName(int column) const;
    // The type of the column (an OID of pg_type).
    unsigned ColumnType(int column) const;
    // The rows an insert, update or delete changed; 0 for other statements.
    int ChangedRows() const;
    // The command tag, e.g. "COMMIT" or "ROLLBACK".
    std::string Status() const;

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

    // Runs SQL text that has no values (schema statements, transaction control), one statement or
    // several; the rows are those of the last.
    PostgresRows Execute(const std::string& sql);
    // Runs one statement with its values bound as $1, $2, ... in order.
    PostgresRows Run(const std::string& sql, const std::vector<SqlText>& values = {});
    // Prepares a statement under a name, for statements run once per row. The types (OIDs, 0 for
    // "as the statement implies") are those of the first parameters; the rest are left to the server.
    void Prepare(const std::string& name, const std::string& sql, int parameters,
                 const std::vector<unsigned>& types = {});
    PostgresRows RunPrepared(const std::string& name, const std::vector<SqlText>& values);
    // The types (OIDs) the server gave the parameters of a prepared statement.
    std::vector<unsigned> ParameterTypes(const std::string& name);

    // False once the server can no longer be reached over this connection.
    bool Usable() const;
    // Connects again with the same address; false when the server still cannot be reached.
    // Prepared statements and session settings are gone afterwards.
    bool Reconnect();
    // True between begin and commit/rollback, including a transaction a failed statement aborted.
    bool InTransaction() const;
    // libpq's last message, for a connection that is no longer usable.
    std::string LastError() const;

private:
    explicit PostgresConnection(pg_conn* connection);
    PostgresRows Checked(pg_result* result) const;

    std::shared_ptr<pg_conn> connection_;
};

}  // namespace gw::store
