#pragma once
// Where the program keeps gw.db, Gleanwright.ini and its backups.
#include <filesystem>
#include <optional>
#include <string>

namespace gw::platform {

// The folder of the running executable (from /proc/self/exe).
std::filesystem::path ExecutableFolder();

// An explicit --folder wins, then GLEANWRIGHT_HOME, then the executable's folder when it is
// writable. Returns nothing (and says why in `error`) when none applies or the folder chosen
// does not exist. The result is absolute and canonical, so two spellings of one folder agree.
std::optional<std::filesystem::path> ResolveProgramFolder(const std::optional<std::string>& folder_option,
                                                          std::string& error);

}  // namespace gw::platform
