/*
 * Formats local time for the Date/Time columns and builds connections on a backend. The
 * SQLite-only calls reach the database by checking the backend's concrete type.
 */
#include "store/connection.h"

#include <ctime>
#include <utility>

#include "store/sqlite_backend.h"

namespace gw::store {

std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one.
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The folder in full, as SQLite names its file: later changes of the working folder do not move it.
Connection::Connection(const std::filesystem::path& folder)
    : backend_(std::make_unique<SqliteBackend>(folder)), folder_(std::filesystem::absolute(folder)) {}

// This folder is kept exactly as given; unlike the other constructor, it is not made absolute.
Connection::Connection(std::unique_ptr<StoreBackend> backend, std::filesystem::path folder)
    : backend_(std::move(backend)), folder_(std::move(folder)) {}

Connection::~Connection() = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

void Connection::SetBusyTimeout(int milliseconds) {
    if (SQLite::Database* sqlite = Sqlite()) sqlite->setBusyTimeout(milliseconds);
}

SQLite::Database* Connection::Sqlite() {
    // The cast fails for any other backend, so Sqlite returns nullptr and SetBusyTimeout then does
    // nothing.
    auto* sqlite = dynamic_cast<SqliteBackend*>(backend_.get());
    return sqlite ? &sqlite->Database() : nullptr;
}

}  // namespace gw::store
