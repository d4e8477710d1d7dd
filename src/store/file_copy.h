#pragma once
// Whole-file copies for backups, restores and downloaded files.
#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace gw::store {

// Copies every byte of source to destination, which is created anew (an existing file is
// replaced). False, with the destination untouched, when the source is missing, not a regular
// file or empty (0 bytes), and on any error. The copy is written under a temporary name beside
// the destination and renamed into place once complete, so a reader never finds half a copy.
// The copy has the source's permissions, or exactly mode when one is given (a copy of gw.db is
// as secret as gw.db itself). The folder is flushed after the rename.
bool CopyFileContent(const std::filesystem::path& source, const std::filesystem::path& destination,
                     std::optional<mode_t> mode = std::nullopt);

}  // namespace gw::store
