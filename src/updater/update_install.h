#pragma once
// Installing the files of an update so that a failure changes nothing: every file is
// downloaded into a staging folder inside the program folder, checked against its size and
// SHA-256 and unpacked there; only when all are ready are they renamed into place, the old files
// kept aside until the last one is in and put back when any rename fails.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "updater/restart.h"
#include "updater/update_list.h"

namespace gw::updater {

inline constexpr const char* kStagingFolderName = ".gwrs-staging";

// Receives file.address into folder under the name; returns the file received, nothing when the
// download failed.
using FileDownloader =
    std::function<std::optional<std::filesystem::path>(const UpdateFile& file, const std::filesystem::path& folder,
                                                       const std::string& name)>;

struct InstallRequest {
    std::filesystem::path folder;        // the program folder
    std::filesystem::path main_program;  // replaced by the file of type "main"
    FileDownloader download;
    UpdaterLog log;
    // Called before anything is put in place when a file must not be installed while the main
    // program runs; false cancels the installation. May be empty.
    std::function<bool()> stop_main_program;
    // Called after each file has been received and checked. May be empty.
    std::function<void()> received;
};

// Empty on success; otherwise the status message that says what failed.
std::string InstallFiles(const std::vector<UpdateFile>& files, const InstallRequest& request);

}  // namespace gw::updater
