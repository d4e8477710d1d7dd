#include "platform/process_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <system_error>

namespace gw::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";

// The program file's absolute path with its links resolved, as /proc shows executables.
std::string CanonicalText(const fs::path& path) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path.string() : resolved.string();
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool ProcessRunsProgram(pid_t pid, const fs::path& program) {
    if (pid <= 0) return false;
    std::error_code ec;
    std::string exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
    if (ec) return false;
    // An executable that was replaced on disk (an update) still names the program.
    if (exe.size() > kDeletedSuffix.size() && exe.ends_with(kDeletedSuffix)) exe.resize(exe.size() - kDeletedSuffix.size());
    return exe == CanonicalText(program);
}

ProcessWaitResult WaitForProgramEnd(pid_t pid, const fs::path& program) {
    if (pid <= 0) return ProcessWaitResult::Gone;
    // Pinned before the check: from here on the descriptor names this process even if it ends
    // and its id is given to another.
    const Descriptor pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.get() < 0) {
        if (errno == ESRCH) return ProcessWaitResult::Gone;
        // A kernel without pidfd: look again every 100 ms.
        if (!ProcessRunsProgram(pid, program)) return ProcessWaitResult::NotProgram;
        while (ProcessRunsProgram(pid, program)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return ProcessWaitResult::Ended;
    }
    if (!ProcessRunsProgram(pid, program)) {
        // A zombie no longer shows its executable: it has ended already.
        pollfd ended{pidfd.get(), POLLIN, 0};
        return poll(&ended, 1, 0) == 1 ? ProcessWaitResult::Gone : ProcessWaitResult::NotProgram;
    }
    for (;;) {
        pollfd ended{pidfd.get(), POLLIN, 0};
        const int ready = poll(&ended, 1, -1);
        if (ready == 1) return ProcessWaitResult::Ended;
        if (ready < 0 && errno != EINTR) return ProcessWaitResult::Failed;
    }
}

bool TerminateProgram(pid_t pid, const fs::path& program, int grace_ms) {
    const Descriptor pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.get() < 0) return errno == ESRCH;
    if (!ProcessRunsProgram(pid, program)) return true;
    for (const int signal_number : {SIGTERM, SIGKILL}) {
        if (syscall(SYS_pidfd_send_signal, pidfd.get(), signal_number, nullptr, 0) != 0) return errno == ESRCH;
        pollfd ended{pidfd.get(), POLLIN, 0};
        int ready = 0;
        while ((ready = poll(&ended, 1, grace_ms)) < 0 && errno == EINTR) {
        }
        if (ready == 1) return true;
    }
    return false;
}

}  // namespace gw::platform
