#include "store/connection.h"

#include <sqlite3.h>

#include <SQLiteCpp/Exception.h>

#include "store/store_location.h"

#include <ctime>
#include <system_error>

namespace gw::store {
namespace {

void SqlNow(sqlite3_context* context, int, sqlite3_value**) {
    const std::string text = Now();
    sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

SQLite::Database OpenExisting(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kDatabaseFileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        throw SQLite::Exception(kMissingDatabaseMessage);
    }
    // Without OPEN_CREATE a file that vanished in between is an error, not a new empty database.
    return SQLite::Database(file, SQLite::OPEN_READWRITE, kBusyTimeoutMs);
}

}  // namespace

std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

Connection::Connection(const std::filesystem::path& folder) : db_(OpenExisting(folder)) {
    // Reading the schema proves the file is a database before anything relies on it.
    db_.execAndGet("select count(*) from sqlite_master");
    db_.exec("pragma journal_mode=wal");
    db_.createFunction("now", 0, false, nullptr, &SqlNow, nullptr, nullptr, nullptr);
}

SQLite::Statement& Connection::Prepared(const std::string& sql) {
    // Statements built with values in their text would pile up: past this many, start afresh.
    constexpr std::size_t kMostKept = 64;
    if (const auto kept = prepared_.find(sql); kept != prepared_.end()) return *kept->second;
    if (prepared_.size() >= kMostKept) prepared_.clear();
    auto statement = std::make_unique<SQLite::Statement>(db_, sql);
    return *prepared_.emplace(sql, std::move(statement)).first->second;
}

std::optional<Connection> OpenDatabase(const std::filesystem::path& folder, std::string& error) {
    // A folder whose INI names a PostgreSQL store must not quietly work its gw.db instead.
    if (!UsesEmbeddedStore(folder, "", error)) return std::nullopt;
    try {
        std::optional<Connection> connection;
        connection.emplace(folder);
        error.clear();
        return connection;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

}  // namespace gw::store
