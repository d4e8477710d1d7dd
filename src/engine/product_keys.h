#pragma once
// The product keys of the INI file, which the restarter reads.
#include "store/connection.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace gw::engine {

// Writes type (the update channel) and softname (the program's file name) to section product,
// then makes its ver and base.productver agree on the larger of the two numbers, which it
// returns. productver is the recorded build number the upgrade read. A failed write is
// reported on standard error (no log pane exists yet at start-up).
int WriteProductKeys(store::Connection& db, const std::filesystem::path& ini, std::string_view program_name,
                     int productver);

// Records a raised product version number in base.productver. Empty when it was written;
// otherwise why not (the number in memory counts meanwhile; the next start aligns the column).
std::string StoreProductVersion(store::Connection& db, int productver);

}  // namespace gw::engine
