/*
 * Finds the folder the program keeps its files in, falling back from an explicit option to an
 * environment variable to the executable's own folder.
 */
#include "platform/program_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace gw::platform {

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If /proc/self/exe cannot be read, the working directory stands in.
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::optional<std::filesystem::path> ResolveProgramFolder(const std::optional<std::string>& folder_option,
                                                          std::string& error) {
    std::filesystem::path chosen;
    if (folder_option && !folder_option->empty()) {
        chosen = *folder_option;
    } else if (const char* home = std::getenv("GLEANWRIGHT_HOME"); home && *home) {
        chosen = home;
    } else {
        chosen = ExecutableFolder();
        // Only this fallback is checked for writing; a named folder is only checked to exist.
        if (access(chosen.c_str(), W_OK) != 0) {
            error = "the program folder " + chosen.string() +
                    " is not writable; name another with --folder DIR or GLEANWRIGHT_HOME";
            return std::nullopt;
        }
    }
    std::error_code ec;
    // canonical fails on a missing path, so this also checks that the folder exists.
    auto canonical = std::filesystem::canonical(chosen, ec);
    if (ec || !std::filesystem::is_directory(canonical)) {
        error = "no such folder: " + chosen.string();
        return std::nullopt;
    }
    return canonical;
}

}  // namespace gw::platform
