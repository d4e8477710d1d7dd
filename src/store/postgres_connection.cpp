#include "store/postgres_connection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace gw::store {
namespace {

using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// Returns null on failure, with the reason in error; libpq leaves its message null when it ran out
// of memory, hence that fallback text. Trailing newlines of libpq's message are cut.
Options ParseUrl(const std::string& url, std::string& error) {
    char* message = nullptr;
    Options options(PQconninfoParse(url.c_str(), &message), &PQconninfoFree);
    if (!options) {
        error = "not a PostgreSQL address: " + std::string(message ? message : "out of memory");
        while (!error.empty() && error.back() == '\n') error.pop_back();
    }
    // The message is freed on both paths; on success libpq leaves it null.
    PQfreemem(message);
    return options;
}

// The array ends at the entry whose keyword is null. The result is null both for an unknown
// keyword and for one the address did not set.
const char* OptionValue(const PQconninfoOption* options, std::string_view keyword) {
    for (const auto* option = options; option->keyword; ++option) {
        if (keyword == option->keyword) return option->val;
    }
    return nullptr;
}

// Unix sockets and the loopback addresses never leave the machine; every other host does.
bool StaysOnThisMachine(const char* hosts) {
    // An absent or empty host list counts as local, and so does an empty entry such as the one
    // after a trailing comma.
    if (!hosts || !*hosts) return true;
    std::string_view rest(hosts);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view host = rest.substr(0, comma);
        const bool local = host.empty() || host.front() == '/' || host.front() == '@' || host == "localhost" ||
                           host == "127.0.0.1" || host == "::1";
        if (!local) return false;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return true;
}

std::string WithoutTrailingNewlines(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Each pointer points into a string in values, so values must stay alive and unchanged until libpq
// has used them. An empty optional becomes a null pointer, which libpq sends as SQL NULL.
std::vector<const char*> ParameterPointers(const std::vector<SqlText>& values) {
    std::vector<const char*> pointers;
    pointers.reserve(values.size());
    for (const auto& value : values) pointers.push_back(value ? value->c_str() : nullptr);
    return pointers;
}

}  // namespace

PostgresRows::PostgresRows(pg_result* result) : result_(result, &PQclear) {}
int PostgresRows::Count() const { return PQntuples(result_.get()); }
int PostgresRows::Columns() const { return PQnfields(result_.get()); }
bool PostgresRows::IsNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
std::string PostgresRows::Text(int row, int column) const {
    // The length comes from PQgetlength rather than from the terminating zero.
    return std::string(PQgetvalue(result_.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}
std::string PostgresRows::ColumnName(int column) const {
    const char* name = PQfname(result_.get(), column);
    return name ? name : "";
}
unsigned PostgresRows::ColumnType(int column) const { return PQftype(result_.get(), column); }
int PostgresRows::ChangedRows() const {
    const char* count = PQcmdTuples(result_.get());
    // PQcmdTuples gives an empty string for commands without a row count, so those yield 0; "3"
    // yields 3.
    return count && *count ? std::atoi(count) : 0;
}
std::string PostgresRows::Status() const {
    const char* status = PQcmdStatus(result_.get());
    return status ? status : "";
}

// The first four classes match by prefix: "08006" and "53300" count as machine faults, while a
// unique violation "23505" does not.
bool IsMachineFaultState(const std::string& sqlstate) {
    const std::string_view state(sqlstate);
    return state.starts_with("08") ||   // connection exception
           state.starts_with("53") ||   // insufficient resources: disk full, out of memory, too many connections
           state.starts_with("57P") ||  // shut down, crashed, cannot connect now
           state.starts_with("58") ||   // system error: I/O
           state == "40001" ||          // serialization failure
           state == "40P01" ||          // deadlock detected
           state == "55P03" ||          // lock not available within lock_timeout
           state == "25006";            // read-only transaction: a standby server
}

bool CheckStoreUrl(const std::string& url, std::string& error) {
    // The prefix test comes first because PQconninfoParse also accepts key=value strings such as
    // "host=x dbname=y", which are refused here.
    if (!url.starts_with("postgresql://") && !url.starts_with("postgres://")) {
        error = "not a PostgreSQL address: it must begin with postgresql://";
        return false;
    }
    return ParseUrl(url, error) != nullptr;
}

std::optional<PostgresConnection> PostgresConnection::Open(const std::string& url, std::string& error) {
    if (!CheckStoreUrl(url, error)) return std::nullopt;
    // Parsed again because CheckStoreUrl discards its parse. The keyword and value pointers below
    // point into options, which outlives PQconnectdbParams.
    const Options options = ParseUrl(url, error);
    // libpq's own parse is passed on as keywords, with our defaults added where the address is silent.
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto* option = options.get(); option->keyword; ++option) {
        // Options the address did not set are left out, so libpq applies its own defaults and
        // environment variables to them.
        if (!option->val) continue;
        keywords.push_back(option->keyword);
        values.push_back(option->val);
    }
    if (!OptionValue(options.get(), "client_encoding")) {
        keywords.push_back("client_encoding");
        values.push_back("UTF8");
    }
    // libpq's default (prefer) would accept any server that answers, with or without TLS.
    if (!OptionValue(options.get(), "sslmode") && !std::getenv("PGSSLMODE") &&
        !(StaysOnThisMachine(OptionValue(options.get(), "host")) &&
          StaysOnThisMachine(OptionValue(options.get(), "hostaddr")))) {
        keywords.push_back("sslmode");
        values.push_back("verify-full");
    }
    // PQconnectdbParams reads both arrays up to a null entry. Passing 0 for expand_dbname stops a
    // dbname value from being read as a second connection string.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    pg_conn* connection = PQconnectdbParams(keywords.data(), values.data(), 0);
    // libpq returns no handle only when it cannot allocate one.
    if (!connection) {
        error = "cannot connect to the PostgreSQL store: out of memory";
        return std::nullopt;
    }
    if (PQstatus(connection) != CONNECTION_OK) {
        error = "cannot connect to the PostgreSQL store: " + std::string(PQerrorMessage(connection));
        while (!error.empty() && error.back() == '\n') error.pop_back();
        // A failed handle still has to be freed.
        PQfinish(connection);
        return std::nullopt;
    }
    // Cleared so that text left in error by the caller does not read as a failure.
    error.clear();
    return PostgresConnection(connection);
}

PostgresConnection::PostgresConnection(pg_conn* connection) : connection_(connection, &PQfinish) {}

PostgresRows PostgresConnection::Checked(pg_result* result) const {
    // The result is wrapped first so that PQclear still runs when the throw below leaves this
    // method.
    PostgresRows rows(result);
    // No result at all (out of memory, lost connection) is treated as a fatal error, with the
    // connection's message.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::string message = result ? PQresultErrorMessage(result) : "";
        if (message.empty()) message = PQerrorMessage(connection_.get());
        const char* sqlstate = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        // A connection that is no longer usable makes any failure a machine fault. Otherwise the
        // SQLSTATE decides: "40P01" yes, a syntax error "42601" no.
        const bool machine_fault = !Usable() || (sqlstate && IsMachineFaultState(sqlstate));
        throw PostgresError(WithoutTrailingNewlines(message), machine_fault, sqlstate ? sqlstate : "");
    }
    return rows;
}

std::vector<unsigned> PostgresConnection::ParameterTypes(const std::string& name) {
    pg_result* result = PQdescribePrepared(connection_.get(), name.c_str());
    // owner keeps the described result alive while PQnparams and PQparamtype read it. Checked
    // throws before either runs if the describe failed.
    const PostgresRows owner = Checked(result);
    const int count = PQnparams(result);
    std::vector<unsigned> types;
    types.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) types.push_back(PQparamtype(result, i));
    return types;
}

bool PostgresConnection::Usable() const { return PQstatus(connection_.get()) == CONNECTION_OK; }

bool PostgresConnection::Reconnect() {
    // PQreset closes the socket and connects again with the original parameters.
    PQreset(connection_.get());
    return Usable();
}

bool PostgresConnection::InTransaction() const {
    const PGTransactionStatusType status = PQtransactionStatus(connection_.get());
    // PQTRANS_ACTIVE means a command is still running; idle and unknown states count as outside a
    // transaction.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

std::string PostgresConnection::LastError() const {
    return WithoutTrailingNewlines(PQerrorMessage(connection_.get()));
}

PostgresRows PostgresConnection::Execute(const std::string& sql) {
    // PQexec accepts several statements separated by semicolons but no parameters.
    return Checked(PQexec(connection_.get(), sql.c_str()));
}

PostgresRows PostgresConnection::Run(const std::string& sql, const std::vector<SqlText>& values) {
    const auto pointers = ParameterPointers(values);
    // Null types let the server infer each parameter; null lengths and formats with result format
    // 0 mean text both ways.
    return Checked(PQexecParams(connection_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                                pointers.data(), nullptr, nullptr, 0));
}

void PostgresConnection::Prepare(const std::string& name, const std::string& sql, int parameters,
                                 const std::vector<unsigned>& types) {
    // Missing types are padded with 0 and surplus types are dropped: 3 parameters with types {25}
    // send {25, 0, 0}.
    std::vector<Oid> oids(static_cast<std::size_t>(parameters), 0);
    std::copy_n(types.begin(), std::min(types.size(), oids.size()), oids.begin());
    Checked(PQprepare(connection_.get(), name.c_str(), sql.c_str(), parameters, oids.data()));
}

PostgresRows PostgresConnection::RunPrepared(const std::string& name, const std::vector<SqlText>& values) {
    const auto pointers = ParameterPointers(values);
    return Checked(PQexecPrepared(connection_.get(), name.c_str(), static_cast<int>(values.size()),
                                  pointers.data(), nullptr, nullptr, 0));
}

}  // namespace gw::store
