#pragma once
// Files the program rewrites are replaced as a whole: the new content goes into a temporary
// file in the same folder, with the file's mode, is flushed to the disk, renamed over the old
// name, and the folder is flushed too. Any failure leaves the old file as it was.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace gw::store {

// The mode of every file that may hold a secret: gw.db and its journals, the backups,
// Gleanwright.ini. Readable and writable by the owner only.
inline constexpr mode_t kPrivateFileMode = 0600;
// The program folder, when the program creates it.
inline constexpr mode_t kPrivateFolderMode = 0700;

// False with the reason (the system's text) in error; the old file is then untouched.
bool ReplaceFileContent(const std::filesystem::path& file, std::string_view bytes, mode_t mode, std::string& error);

// Writes every byte (through the fault below, when one is set). False with errno set.
bool WriteAllBytes(int fd, std::string_view bytes);

// The seam of the fault tests: while set to an errno (ENOSPC, EIO), every write of
// WriteAllBytes fails with it, as on a full or failing disk. 0 (the default) writes normally.
void SetWriteFaultForTests(int error_number);

// Flushes the entries of a folder (a rename or a new file in it) to the disk.
bool SyncFolder(const std::filesystem::path& folder);

// Creates the folder and any missing parents; those it creates get the given mode.
bool CreateFolders(const std::filesystem::path& folder, mode_t mode, std::string& error);

}  // namespace gw::store
