#pragma once
// Waiting for another program's process to end without holding a window or polling its id:
// process ids are reused, so the id is pinned first (pidfd) and then checked to still name the
// program we mean.
#include <sys/types.h>

#include <filesystem>

namespace gw::platform {

enum class ProcessWaitResult {
    Ended,       // the process ran the program and has ended
    Gone,        // no process has that id any more
    NotProgram,  // the id names a process of another program (or one we may not inspect)
    Failed,      // the wait itself could not be set up
};

// Whether the process's executable is the program file (a file replaced while it runs counts).
bool ProcessRunsProgram(pid_t pid, const std::filesystem::path& program);

// Waits until the process with the id ends, but only when it runs the program.
ProcessWaitResult WaitForProgramEnd(pid_t pid, const std::filesystem::path& program);

// Ends the process when it runs the program: SIGTERM, and SIGKILL when it has not ended after the
// grace time. True when it has ended (or was not running the program).
bool TerminateProgram(pid_t pid, const std::filesystem::path& program, int grace_ms);

}  // namespace gw::platform
