#pragma once
// Starting other programs: always by an argument list (posix_spawn), never through a shell.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gw::platform {

// Starts the program with the arguments (argv[1] on) in a session of its own, its standard
// streams on /dev/null and no descriptor of ours inherited (a held lock would outlive us), and
// does not wait for it. False when it could not be started.
bool SpawnDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Starts the program as a child that shares our standard output and error (standard input is
// /dev/null) and inherits no other descriptor of ours; the caller waits for it (waitpid). The
// child's id, or -1 when it could not be started.
int SpawnChild(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Runs the program and returns what it wrote to standard output; nothing when it could not be
// started, or was still running when the time was up (it is then killed).
std::optional<std::string> RunForOutput(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                        std::chrono::milliseconds limit);

// This process's command line from the executable's absolute path on (the arguments as given).
std::vector<std::string> OwnCommandLine();

}  // namespace gw::platform
