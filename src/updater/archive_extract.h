#pragma once
// Unpacking update archives (ZIP, RAR, RAR5) with libarchive, into one folder and nowhere else.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gw::updater {

// Extracts the entry named `only` (every entry when it is empty) into the folder. An entry with
// an absolute path or "..", a link or any special file refuses the whole archive: nothing of it
// may be installed. Returns the files written, relative to the folder; nothing with the reason
// in error.
std::optional<std::vector<std::filesystem::path>> ExtractArchive(const std::filesystem::path& archive,
                                                                 const std::filesystem::path& folder,
                                                                 const std::string& only, std::string& error);

}  // namespace gw::updater
