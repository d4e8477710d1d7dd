#pragma once
// Which store a program folder works: its gw.db, or the PostgreSQL database that a program's
// --database option or else Gleanwright.ini's [store] url names (store_open.h opens it).
#include <filesystem>
#include <string>

namespace gw::store {

inline constexpr const char* kStoreSection = "store";
inline constexpr const char* kStoreUrlKey = "url";

// [store] url of the folder's Gleanwright.ini without surrounding blanks; empty means gw.db.
std::string ConfiguredStoreUrl(const std::filesystem::path& folder);

// The PostgreSQL address chosen by `option_url` (when not empty) or by the INI, in url; empty for
// gw.db. False with the reason when the chosen address is not a PostgreSQL address (the address
// itself is never repeated: it may hold a password).
bool ChosenStoreUrl(const std::filesystem::path& folder, const std::string& option_url, std::string& url,
                    std::string& error);

}  // namespace gw::store
