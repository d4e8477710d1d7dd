#include "store/connection.h"

#include <ctime>
#include <utility>

#include "store/sqlite_backend.h"
#include "store/store_location.h"

namespace gw::store {

std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

Connection::Connection(const std::filesystem::path& folder)
    : backend_(std::make_unique<SqliteBackend>(folder)), folder_(folder) {}

Connection::Connection(std::unique_ptr<StoreBackend> backend, std::filesystem::path folder)
    : backend_(std::move(backend)), folder_(std::move(folder)) {}

Connection::~Connection() = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

void Connection::SetBusyTimeout(int milliseconds) {
    if (SQLite::Database* sqlite = Sqlite()) sqlite->setBusyTimeout(milliseconds);
}

SQLite::Database* Connection::Sqlite() {
    auto* sqlite = dynamic_cast<SqliteBackend*>(backend_.get());
    return sqlite ? &sqlite->Database() : nullptr;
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
