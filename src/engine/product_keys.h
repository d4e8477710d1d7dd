#pragma once
// The product keys of the INI file, which the restarter reads.
#include "store/connection.h"

#include <filesystem>
#include <string_view>

namespace gw::engine {

// Writes type (the update channel) and softname (the program's file name) to section product,
// then makes its ver and base.productver agree on the larger of the two numbers, which it
// returns. productver is the recorded build number the upgrade read. Errors are ignored.
int WriteProductKeys(store::Connection& db, const std::filesystem::path& ini, std::string_view program_name,
                     int productver);

}  // namespace gw::engine
