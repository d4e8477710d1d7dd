/*
 * Starts other programs with posix_spawn from an argument list in three ways: detached in a
 * session of its own, as a child the caller waits for, or with standard output captured under a
 * time limit. Each builds a SpawnSetup, points the child's standard streams at /dev/null or a
 * pipe, closes every descriptor from 3 up and resets signal masks and handlers. OwnCommandLine
 * reads this process's own arguments back.
 */
#include "platform/process_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace gw::platform {

namespace {

// Storing stops once 64 KiB is held (the last chunk may carry it up to 4095 bytes over), but the
// pipe is still drained so the child is not left blocked writing.
constexpr std::size_t kMaxOutput = 64 * 1024;

// The pointers borrow from program and arguments, which must outlive the spawn call; the list ends
// with the null entry posix_spawn needs.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// posix_spawn's two attribute records, destroyed with their owner.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child starts with no blocked signals and default handlers, whatever we changed.
    void CleanSignals(short flags) {
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2}) sigaddset(&defaults, s);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace

bool SpawnDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // A new session detaches the child from our terminal and process group.
    setup.CleanSignals(POSIX_SPAWN_SETSID);
    const std::string path = program.string();
    std::vector<char*> argv = ArgumentVector(path, arguments);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ) != 0) return false;
    // Not waited for, but reaped when it ends, so no zombie stays behind while we run on.
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

int SpawnChild(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    setup.CleanSignals(0);
    const std::string path = program.string();
    std::vector<char*> argv = ArgumentVector(path, arguments);
    pid_t pid = 0;
    // posix_spawn returns an error number rather than -1 with errno, so any nonzero result means
    // no child exists.
    if (posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ) != 0) return -1;
    return pid;
}

std::optional<std::string> RunForOutput(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                        std::chrono::milliseconds limit) {
    int pipe_ends[2];
    // O_CLOEXEC keeps both ends out of other programs started meanwhile; the dup2 in the child
    // gives it a copy on descriptor 1 without the flag.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return std::nullopt;
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // A group of its own, so a program that runs helpers is ended with them.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    // With SETPGROUP and a group of 0 the child's group id is its own pid, which kill(-pid) below
    // relies on.
    setup.CleanSignals(POSIX_SPAWN_SETPGROUP);
    const std::string path = program.string();
    std::vector<char*> argv = ArgumentVector(path, arguments);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    // Our copy of the write end is closed at once, so read sees end of file when the child and its
    // helpers have closed theirs.
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        return std::nullopt;
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto remaining_ms = [&deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Clamped at 0 so poll returns at once instead of treating a negative timeout as waiting
        // forever.
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    };
    std::string output;
    bool in_time = true;
    for (;;) {
        pollfd readable{pipe_ends[0], POLLIN, 0};
        const int ready = poll(&readable, 1, remaining_ms());
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            in_time = false;
            break;
        }
        char buffer[4096];
        const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero is end of file: every writer has closed the pipe.
        if (got <= 0) break;
        if (output.size() < kMaxOutput) output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);

    // The output is complete; the program itself gets what is left of the time to end.
    for (;;) {
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        // An error other than EINTR, such as no such child, also ends the wait.
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (!in_time || remaining_ms() == 0) {
            in_time = false;
            // The whole group is killed, then the child is reaped so no zombie remains.
            kill(-pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Output read in time is still dropped when the program outlived the limit.
    if (!in_time) return std::nullopt;
    return output;
}

std::vector<std::string> OwnCommandLine() {
    std::vector<std::string> line;
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    // Arguments are separated by NUL bytes; the final NUL ends the last one, so no empty trailing
    // argument is added.
    const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < raw.size()) {
        const std::size_t end = raw.find('\0', start);
        line.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // argv[0] may be relative or a bare name; the restarter needs the file itself.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // An unreadable cmdline still gives a one-element line holding the executable.
        if (line.empty()) line.emplace_back();
        line[0] = exe.string();
    }
    return line;
}

}  // namespace gw::platform
