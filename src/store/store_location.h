#pragma once
// Which store a program folder works: its gw.db, or the PostgreSQL database that
// Gleanwright.ini's [store] url (or a program's --database option) names. Plans run on gw.db only
// for now; a PostgreSQL store is refused with a clear reason rather than half used.
#include <filesystem>
#include <string>

namespace gw::store {

inline constexpr const char* kStoreSection = "store";
inline constexpr const char* kStoreUrlKey = "url";
inline constexpr const char* kPostgresNotYetMessage =
    "the PostgreSQL store is not yet supported for running plans; use gwtool db copy";

// [store] url of the folder's Gleanwright.ini without surrounding blanks; empty means gw.db.
std::string ConfiguredStoreUrl(const std::filesystem::path& folder);

// True when the folder's store is its gw.db. Otherwise false with the reason: a PostgreSQL store
// chosen by `option_url` (when not empty) or by the INI cannot run plans yet, and an address that
// is not a PostgreSQL address is named as such.
bool UsesEmbeddedStore(const std::filesystem::path& folder, const std::string& option_url, std::string& error);

}  // namespace gw::store
