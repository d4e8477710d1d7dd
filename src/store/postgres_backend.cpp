#include "store/postgres_backend.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "store/connection.h"

namespace gw::store {
namespace {

// Built-in type OIDs of pg_type (fixed by the server); every other type reads as text.
constexpr unsigned kBoolType = 16;
constexpr unsigned kTextType = 25;
constexpr unsigned kFloat4Type = 700;
constexpr unsigned kFloat8Type = 701;
constexpr unsigned kNumericType = 1700;
constexpr unsigned kNumberTypes[] = {20, 21, 23, 26, 700, 701, 1700};  // int8 int2 int4 oid float4 float8 numeric

// Statements kept prepared per connection; statements built with names in their text could pile
// up, so past this many the server forgets them all and the count starts afresh.
constexpr std::size_t kMostPrepared = 64;

// A worker waiting behind a row another process holds gives up after this long and retries later
// (a machine fault), rather than hanging forever behind a peer that stopped answering.
constexpr const char* kSessionSettings = "set lock_timeout = '30s'; set client_min_messages = warning";

std::string FirstWord(const std::string& sql) {
    std::size_t start = 0;
    while (start < sql.size() && std::isspace(static_cast<unsigned char>(sql[start])) != 0) ++start;
    std::size_t end = start;
    std::string word;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end])) != 0) {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[end])));
        ++end;
    }
    return word;
}

bool IsRowStatement(const std::string& word) {
    return word == "select" || word == "insert" || word == "update" || word == "delete" || word == "with" ||
           word == "values";
}

bool ChangesSchema(const std::string& word) { return word == "create" || word == "alter" || word == "drop"; }

std::string NumberText(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

bool IsNumberType(unsigned type) {
    return std::find(std::begin(kNumberTypes), std::end(kNumberTypes), type) != std::end(kNumberTypes);
}

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

std::vector<SqlText> TextsOf(std::span<const SqlValue> values, const PostgresStatement& statement,
                             const std::vector<bool>& number_parameters = {}) {
    if (static_cast<int>(values.size()) > statement.parameters) {
        throw PostgresError("the statement takes " + std::to_string(statement.parameters) + " values, not " +
                            std::to_string(values.size()));
    }
    std::vector<SqlText> texts;
    texts.reserve(static_cast<std::size_t>(statement.parameters) + 1);
    for (const SqlValue& value : values) {
        if (const auto* integer = std::get_if<std::int64_t>(&value)) {
            texts.emplace_back(std::to_string(*integer));
        } else if (const auto* real = std::get_if<double>(&value)) {
            texts.emplace_back(NumberText(*real));
        } else if (const auto* text = std::get_if<std::string_view>(&value)) {
            // libpq passes text up to its first NUL: refused, rather than stored cut short.
            if (text->find('\0') != std::string_view::npos) {
                throw PostgresError("text with a NUL character cannot be stored in the PostgreSQL store");
            }
            // An editor that cleared a number field leaves blank text, which SQLite keeps and every
            // reader takes as empty; a PostgreSQL number column holds that as NULL.
            const std::size_t index = texts.size();
            if (index < number_parameters.size() && number_parameters[index] && IsBlank(*text)) {
                texts.emplace_back(std::nullopt);
                continue;
            }
            texts.emplace_back(std::string(*text));
        } else {
            texts.emplace_back(std::nullopt);
        }
    }
    // A value left unbound is NULL, as on SQLite.
    texts.resize(static_cast<std::size_t>(statement.parameters));
    if (statement.now_parameter != 0) texts.emplace_back(Now());
    return texts;
}

// The number N of "could not determine data type of parameter $N", or 0.
int UndeterminedParameter(const PostgresError& error) {
    if (error.SqlState() != "42P18") return 0;
    const std::string_view message(error.what());
    const std::size_t dollar = message.rfind('$');
    if (dollar == std::string_view::npos) return 0;
    int number = 0;
    std::from_chars(message.data() + dollar + 1, message.data() + message.size(), number);
    return number;
}

std::string_view WithoutLeadingSpaces(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

// Numbers are read from their text as SQLite reads text in a number column: the leading number,
// 0 when there is none.
double ParseDouble(std::string_view text) {
    text = WithoutLeadingSpaces(text);
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return 0;
    return value;
}

std::int64_t ParseInt64(std::string_view text) {
    const std::string_view number = WithoutLeadingSpaces(text);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    const bool fraction_follows = end != number.data() + number.size() && (*end == '.' || *end == 'e' || *end == 'E');
    if (ec == std::errc() && !fraction_follows) return value;
    const double real = ParseDouble(number);
    if (std::isnan(real)) return 0;
    if (real >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (real <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(real);
}

class FetchedRows final : public RowsSource {
public:
    explicit FetchedRows(PostgresRows rows) : rows_(std::move(rows)) {}

    bool Next() override { return ++row_ < rows_.Count(); }
    int ColumnCount() const override { return rows_.Columns(); }
    std::string ColumnName(int column) const override { return rows_.ColumnName(column); }
    bool IsNull(int column) const override { return rows_.IsNull(row_, column); }
    bool IsText(int column) const override {
        return !IsNull(column) && rows_.ColumnType(column) != kBoolType && !IsNumberType(rows_.ColumnType(column));
    }
    bool IsReal(int column) const override {
        if (IsNull(column)) return false;
        const unsigned type = rows_.ColumnType(column);
        if (type == kFloat4Type || type == kFloat8Type) return true;
        // numeric: a sum or average; whole numbers read as integers, as SQLite's sum of integers is one.
        return type == kNumericType && rows_.Text(row_, column).find_first_of(".eE") != std::string::npos;
    }
    std::int64_t Int64(int column) const override {
        if (rows_.ColumnType(column) == kBoolType) return IsTrue(column) ? 1 : 0;
        return IsNull(column) ? 0 : ParseInt64(rows_.Text(row_, column));
    }
    double Double(int column) const override {
        if (rows_.ColumnType(column) == kBoolType) return IsTrue(column) ? 1 : 0;
        return IsNull(column) ? 0 : ParseDouble(rows_.Text(row_, column));
    }
    std::string Text(int column) const override {
        // A condition reads as SQLite gives it: 1 or 0.
        if (rows_.ColumnType(column) == kBoolType && !IsNull(column)) return IsTrue(column) ? "1" : "0";
        return IsNull(column) ? std::string() : rows_.Text(row_, column);
    }

private:
    bool IsTrue(int column) const { return !IsNull(column) && rows_.Text(row_, column) == "t"; }

    PostgresRows rows_;
    int row_ = -1;
};

}  // namespace

std::unique_ptr<PostgresBackend> PostgresBackend::Open(const std::string& url, std::string& error) {
    auto connection = PostgresConnection::Open(url, error);
    if (!connection) return nullptr;
    std::unique_ptr<PostgresBackend> backend(new PostgresBackend(std::move(*connection)));
    try {
        backend->SetUpSession();
    } catch (const StoreError& e) {
        error = std::string("cannot set up the PostgreSQL session: ") + e.what();
        return nullptr;
    }
    return backend;
}

PostgresBackend::PostgresBackend(PostgresConnection connection) : connection_(std::move(connection)) {}

namespace {

// The session's time zone as this machine's offset from UTC now, e.g. "+08:00", so that the schema's
// insert-time default writes the same local time as now() does.
std::string LocalOffset() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const long minutes = local.tm_gmtoff / 60;
    const long magnitude = minutes < 0 ? -minutes : minutes;
    const auto two_digits = [](long value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    return (minutes < 0 ? "-" : "+") + two_digits(magnitude / 60) + ":" + two_digits(magnitude % 60);
}

}  // namespace

void PostgresBackend::SetUpSession() {
    connection_.Execute(std::string(kSessionSettings) + "; set time zone interval '" + LocalOffset() +
                        "' hour to minute");
}

void PostgresBackend::EnsureConnected() {
    if (connection_.Usable()) return;
    // The server rolled back whatever was open; a transaction cannot carry on over a new connection.
    if (savepoint_open_ || connection_.InTransaction()) {
        throw PostgresError("the connection to the PostgreSQL store was lost: " + connection_.LastError(), true);
    }
    prepared_.clear();
    if (!connection_.Reconnect()) {
        throw PostgresError("cannot reach the PostgreSQL store: " + connection_.LastError(), true);
    }
    SetUpSession();
}

void PostgresBackend::ForgetPrepared() {
    if (prepared_.empty()) return;
    connection_.Execute("deallocate all");
    prepared_.clear();
}

const PostgresBackend::Prepared& PostgresBackend::PreparedFor(const std::string& sql) {
    if (const auto kept = prepared_.find(sql); kept != prepared_.end()) return kept->second;
    if (prepared_.size() >= kMostPrepared) ForgetPrepared();
    Prepared prepared{"gw" + std::to_string(++next_name_), ToPostgres(sql), {}};
    const int parameters = prepared.statement.parameters + (prepared.statement.now_parameter != 0 ? 1 : 0);
    // SQLite takes a value whose type nothing in the statement implies (`? is null`); PostgreSQL
    // wants a type, so such a value is text, as an unknown literal would be.
    std::vector<unsigned> types(static_cast<std::size_t>(parameters), 0);
    if (prepared.statement.now_parameter != 0) types.back() = kTextType;
    for (int tries = 0;; ++tries) {
        try {
            connection_.Prepare(prepared.name, prepared.statement.sql, parameters, types);
            break;
        } catch (const PostgresError& e) {
            const int unknown = UndeterminedParameter(e);
            if (tries >= parameters || unknown < 1 || unknown > parameters) throw;
            if (savepoint_open_) connection_.Execute("rollback to savepoint gw_statement");
            types[static_cast<std::size_t>(unknown - 1)] = kTextType;
        }
    }
    for (const unsigned type : connection_.ParameterTypes(prepared.name)) {
        prepared.number_parameters.push_back(IsNumberType(type));
    }
    return prepared_.emplace(sql, std::move(prepared)).first->second;
}

PostgresRows PostgresBackend::RunStatement(const std::string& sql, std::span<const SqlValue> values) {
    const std::string word = FirstWord(sql);
    if (IsRowStatement(word)) {
        const Prepared& prepared = PreparedFor(sql);
        return connection_.RunPrepared(prepared.name,
                                       TextsOf(values, prepared.statement, prepared.number_parameters));
    }
    // Schema changes and the like run once: they are not kept, and statements prepared before a
    // table changed would no longer fit it.
    const PostgresStatement statement = ToPostgres(sql);
    const auto texts = TextsOf(values, statement);
    PostgresRows rows = texts.empty() ? connection_.Execute(statement.sql) : connection_.Run(statement.sql, texts);
    if (ChangesSchema(word)) ForgetPrepared();
    return rows;
}

PostgresRows PostgresBackend::Run(const std::string& sql, std::span<const SqlValue> values) {
    EnsureConnected();
    if (!connection_.InTransaction()) return RunStatement(sql, values);
    connection_.Execute(savepoint_open_ ? "release savepoint gw_statement; savepoint gw_statement"
                                        : "savepoint gw_statement");
    savepoint_open_ = true;
    try {
        return RunStatement(sql, values);
    } catch (const PostgresError&) {
        if (connection_.Usable()) connection_.Execute("rollback to savepoint gw_statement");
        throw;
    }
}

int PostgresBackend::Execute(const std::string& sql, std::span<const SqlValue> values) {
    return Run(sql, values).ChangedRows();
}

std::unique_ptr<RowsSource> PostgresBackend::Query(const std::string& sql, std::span<const SqlValue> values) {
    return std::make_unique<FetchedRows>(Run(sql, values));
}

std::int64_t PostgresBackend::LastInsertId() {
    auto rows = Query("select lastval()", {});
    rows->Next();
    return rows->Int64(0);
}

void PostgresBackend::Begin(BeginMode) {
    // Row locks and unique keys serialise the writers; no table lock is taken up front, so both
    // modes begin alike.
    EnsureConnected();
    if (connection_.InTransaction()) throw PostgresError("cannot start a transaction within a transaction");
    connection_.Execute("begin");
    savepoint_open_ = false;
}

void PostgresBackend::Commit() {
    savepoint_open_ = false;
    if (!connection_.Usable()) {
        throw PostgresError("the connection to the PostgreSQL store was lost: " + connection_.LastError(), true);
    }
    if (!connection_.InTransaction()) throw PostgresError("cannot commit - no transaction is active");
    const PostgresRows rows = connection_.Execute("commit");
    // A transaction that a failure had aborted ends in a rollback, which the server reports as a
    // successful commit's answer.
    if (rows.Status() != "COMMIT") {
        throw PostgresError("the transaction was rolled back: a statement in it had failed");
    }
}

void PostgresBackend::Rollback() {
    savepoint_open_ = false;
    // A lost connection has already rolled the transaction back on the server.
    if (!connection_.Usable()) return;
    connection_.Execute("rollback");
}

}  // namespace gw::store
