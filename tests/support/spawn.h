#pragma once
// The one way the tests start another process: posix_spawn with an argument list, never a shell,
// and the child's standard streams set up as the caller asks.
#include <sys/types.h>

#include <string>
#include <vector>

namespace gwtest {

// Where a child's standard stream goes: a descriptor of ours, or a file opened for it.
struct StreamTarget {
    int fd = -1;
    std::string file;  // used when fd < 0
};

struct ChildStreams {
    StreamTarget input{-1, "/dev/null"};
    StreamTarget output{-1, "/dev/null"};
    StreamTarget error{-1, "/dev/null"};
    bool error_to_output = false;  // standard error shares standard output
    // Our own descriptors the child must not inherit (the other ends of its pipes).
    std::vector<int> close_in_child;
};

// GW_BIN_DIR/<name> for one of our programs; an absolute path stands for itself.
std::string ProgramPath(const std::string& name);

// Starts argv[0] (a path, or with search_path a name looked up on PATH). Returns the child's id,
// or -1 when it could not be started.
pid_t SpawnChild(const std::vector<std::string>& argv, const ChildStreams& streams, bool search_path = false);

// The exit code of a waited-for child; 128 + the signal that ended it.
int ExitCodeOf(int wait_status);

}  // namespace gwtest
