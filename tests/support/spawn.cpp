/*
 * Starts child processes with posix_spawn. The file actions wire the child's standard streams to
 * the caller's descriptors or to files, and they close inherited descriptors. The actions run in
 * the order they are added: stdin, stdout and stderr are set up first, and the extra descriptors
 * are closed after that. ExitCodeOf maps a wait status the way shells report it.
 */
#include "support/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace gwtest {
namespace {

// A descriptor is duplicated onto the target stream. Otherwise the named file is opened in the
// child with the given flags, and with mode 0644 when it is created.
void Redirect(posix_spawn_file_actions_t& actions, int target, const StreamTarget& from, int flags) {
    if (from.fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, from.fd, target);
    } else {
        posix_spawn_file_actions_addopen(&actions, target, from.file.c_str(), flags, 0644);
    }
}

}  // namespace

std::string ProgramPath(const std::string& name) {
    return name.starts_with("/") ? name : std::string(GW_BIN_DIR) + "/" + name;
}

pid_t SpawnChild(const std::vector<std::string>& argv, const ChildStreams& streams, bool search_path) {
    if (argv.empty()) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    Redirect(actions, 0, streams.input, O_RDONLY);
    Redirect(actions, 1, streams.output, O_WRONLY | O_CREAT | O_APPEND);
    if (streams.error_to_output) {
        // This must come after stdout is redirected, so that stderr duplicates the child's new
        // descriptor 1 and not the parent's.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        Redirect(actions, 2, streams.error, O_WRONLY | O_CREAT | O_APPEND);
    }
    // Runs after the dup2 steps, so closing the original pipe descriptors leaves the copies on 0,
    // 1 and 2 intact.
    for (const int fd : streams.close_in_child) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = search_path ? posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ)
                               : posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int ExitCodeOf(int wait_status) {
    // A normal exit gives its status. A signal gives 128 plus its number: a child killed by
    // SIGKILL (9) gives 137.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

}  // namespace gwtest
