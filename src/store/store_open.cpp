/*
 * Opens the chosen store. An empty address from ChosenStoreUrl opens the folder's gw.db; otherwise
 * a PostgreSQL backend is opened, its store version is checked, and only then does the Connection
 * take it over. Any exception thrown while opening becomes the error text.
 */
#include "store/store_open.h"

#include "store/postgres_backend.h"
#include "store/postgres_store_version.h"
#include "store/store_location.h"

#include <exception>

namespace gw::store {

std::optional<Connection> OpenStore(const std::filesystem::path& folder, const std::string& option_url,
                                    std::string& error) {
    std::string url;
    if (!ChosenStoreUrl(folder, option_url, url, error)) return std::nullopt;
    try {
        std::optional<Connection> connection;
        if (url.empty()) {
            connection.emplace(folder);
        } else {
            auto backend = PostgresBackend::Open(url, error);
            if (!backend) return std::nullopt;
            // An empty refusal means the version is usable; otherwise the backend is dropped here
            // and the refusal becomes the reason.
            error = PostgresStoreRefusal(ReadPostgresStoreVersion(*backend));
            if (!error.empty()) return std::nullopt;
            connection.emplace(std::move(backend), folder);
        }
        // Text left in error by the caller is not returned alongside a working connection.
        error.clear();
        return connection;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

}  // namespace gw::store
