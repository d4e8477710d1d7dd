#pragma once
// The files of the program folder that hold secrets in clear text: gw.db (FTP, proxy and account
// passwords, login cookies), its journal files, the upgrade backups and Gleanwright.ini.
#include <filesystem>
#include <string>
#include <vector>

namespace gw::store {

// Gives every such file that other users may read or write the mode 0600 and returns one line
// per file it narrowed (or could not narrow), for the work log. Links are left alone.
std::vector<std::string> NarrowPrivateFiles(const std::filesystem::path& folder);

// Removes the temporary files a copy or a rewrite of those files leaves when the program is
// killed in the middle (name + "." + six characters); returns one line per file removed.
std::vector<std::string> RemoveUnfinishedCopies(const std::filesystem::path& folder);

// True for the names NarrowPrivateFiles looks after.
bool IsPrivateFileName(const std::string& name);

}  // namespace gw::store
