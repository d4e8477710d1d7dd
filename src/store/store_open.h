#pragma once
// Opening the store a program folder works, for every program: gw.db of the folder, or the
// PostgreSQL store that --database or Gleanwright.ini's [store] url names. Nothing above the store
// knows which of the two it got.
#include <filesystem>
#include <optional>
#include <string>

#include "store/connection.h"

namespace gw::store {

// The store chosen by `option_url` (when not empty), else by the INI, else gw.db. Nothing, with
// the reason in error, when it cannot be opened: gw.db missing (kMissingDatabaseMessage) or not a
// database; an address that is not a PostgreSQL address; a server that cannot be reached; a
// PostgreSQL database without a store or with an older schema (the reason names the gwtool
// command that helps). The address's password is never part of the reason.
std::optional<Connection> OpenStore(const std::filesystem::path& folder, const std::string& option_url,
                                    std::string& error);

}  // namespace gw::store
