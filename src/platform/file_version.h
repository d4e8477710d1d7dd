#pragma once
// The version a program of ours reports: it prints it with --version.
#include <filesystem>
#include <string>

namespace gw::platform {

// The last word of the first line the file prints when run with --version; empty when it is not
// an executable regular file, cannot be run, does not end in time or prints nothing.
std::string FileVersionOf(const std::filesystem::path& path);

}  // namespace gw::platform
