#include "platform/file_version.h"

#include <unistd.h>

#include <sstream>
#include <system_error>

#include "platform/process_spawn.h"

namespace gw::platform {

namespace {
// A version query answers at once; a program that hangs is not a usable one.
constexpr std::chrono::seconds kVersionLimit{10};
}  // namespace

std::string FileVersionOf(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || access(path.c_str(), X_OK) != 0) return {};
    const auto output = RunForOutput(path, {"--version"}, kVersionLimit);
    if (!output) return {};
    const std::string first_line = output->substr(0, output->find('\n'));
    std::istringstream words(first_line);
    std::string word;
    std::string last;
    while (words >> word) last = word;
    return last;
}

}  // namespace gw::platform
