/*
 * Starts the --jobs workers as child processes of this same executable and watches them until each
 * has ended. SuperviseWorkers spawns one child per worker number with the arguments
 * WorkerArguments builds, then polls every 200 ms: it passes a stop on as SIGTERM once, forwards
 * each reload as SIGHUP, and reaps ended children without blocking, counting the failures.
 * WorkerMayStart is the child's side of this: it goes on only while another process already holds
 * the folder's instance lock.
 */
#include "workers.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>

#include "engine/closing.h"
#include "platform/instance_lock.h"
#include "platform/process_spawn.h"

namespace gleanwrightd {
namespace {

using gw::engine::Colour;
using gw::engine::Pane;

// Pause between polls in milliseconds; the timespec below turns 200 into 200'000'000 nanoseconds.
constexpr long kPollMs = 200;

std::string WorkerName(int number, pid_t pid) {
    return "worker " + std::to_string(number) + " (pid " + std::to_string(pid) + ")";
}

// Says how a worker ended; true when that was a failure.
bool ReportEnd(ConsoleHost& host, int number, pid_t pid, int status, bool stopping, bool others_alive) {
    // Only exit status 0 is a clean end; death by a signal or any other exit status counts as a
    // failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        host.WriteLog(Pane::Info, WorkerName(number, pid) + " ended", Colour::black);
        return false;
    }
    std::string text = WorkerName(number, pid);
    if (WIFSIGNALED(status)) {
        text += " was killed by signal " + std::to_string(WTERMSIG(status));
    } else {
        text += " ended with exit status " + std::to_string(WEXITSTATUS(status));
    }
    // The takeover note is added only while the run is not stopping and at least one worker is
    // still alive.
    if (!stopping && others_alive) text += "; the other workers take its plans over when its leases lapse";
    host.WriteLog(Pane::Info, text, Colour::red);
    return true;
}

// Sends the signal to every worker still in the map, that is, not yet reaped.
void SignalAll(const std::map<pid_t, int>& workers, int signal) {
    for (const auto& [pid, number] : workers) ::kill(pid, signal);
}

}  // namespace

// The plan list is passed on without the first character of PlanIdsText, in the form that --plans
// parses after putting a comma in front.
std::vector<std::string> WorkerArguments(const WorkerLaunch& launch, int number) {
    std::vector<std::string> args{"--folder", launch.folder.string(), "--jobs", std::to_string(launch.jobs),
                                  "--worker", std::to_string(number)};
    if (!launch.plans.empty()) {
        args.emplace_back("--plans");
        args.push_back(gw::engine::PlanIdsText(launch.plans).substr(1));
    }
    if (launch.panes) {
        args.emplace_back("--panes");
        args.push_back(*launch.panes);
    }
    if (launch.database) {
        args.emplace_back("--database");
        args.push_back(*launch.database);
    }
    return args;
}

int SuperviseWorkers(const WorkerLaunch& launch, ConsoleHost& host, const volatile std::sig_atomic_t& stop_signal,
                     volatile std::sig_atomic_t& reload_signal) {
    std::error_code ec;
    // When the own executable cannot be read, ec is set and every worker below counts as not
    // started.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    int failed = 0;
    std::map<pid_t, int> workers;
    for (int number = 1; number <= launch.jobs; ++number) {
        const int pid = ec ? -1 : gw::platform::SpawnChild(self, WorkerArguments(launch, number));
        if (pid < 0) {
            host.WriteLog(Pane::Info, "worker " + std::to_string(number) + " could not be started", Colour::red);
            ++failed;
            continue;
        }
        // Maps each pid to its worker number so that a reaped child can be named and removed.
        workers[pid] = number;
        host.WriteLog(Pane::Info, WorkerName(number, pid) + " started", Colour::black);
    }
    bool stopping = false;
    while (!workers.empty()) {
        // SIGTERM goes out once; later passes only wait for the workers to end.
        if (stop_signal && !stopping) {
            stopping = true;
            host.WriteLog(Pane::Info, "stopping the workers", Colour::black);
            SignalAll(workers, SIGTERM);
        }
        // Clearing the flag here forwards each reload exactly once.
        if (reload_signal) {
            reload_signal = 0;
            SignalAll(workers, SIGHUP);
        }
        int status = 0;
        // With WNOHANG this returns 0 while all children still run, so the loop falls through to
        // the pause.
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            const auto worker = workers.find(pid);
            // A child not started as a worker is reaped and otherwise ignored.
            if (worker == workers.end()) continue;
            const int number = worker->second;
            workers.erase(worker);
            if (ReportEnd(host, number, pid, status, stopping, !workers.empty())) ++failed;
            continue;
        }
        // No children are left at all, so the loop ends even if the map still holds entries.
        if (pid < 0 && errno == ECHILD) break;
        // A signal ends the pause early, so a stop is passed on at once.
        struct timespec pause {0, kPollMs * 1'000'000L};
        ::nanosleep(&pause, nullptr);
    }
    // The count covers workers that could not start as well as those that ended with a failure.
    return failed;
}

bool WorkerMayStart(const std::filesystem::path& folder, ConsoleHost& host) {
    // A worker left without its parent would work on outside the folder's lock.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent pid of 1 means the parent had already ended before the death signal was set.
    if (::getppid() == 1) return false;
    std::optional<gw::platform::InstanceLock> lock;
    std::string error;
    // Held means another process, the supervisor, owns the folder's lock, so the worker may go on;
    // acquiring it here means no supervisor is running.
    switch (gw::platform::InstanceLock::Acquire(folder, lock, error)) {
        case gw::platform::InstanceLock::Outcome::Held: return true;
        case gw::platform::InstanceLock::Outcome::Acquired:
            host.ShowMessage("--worker is for the workers that gleanwrightd --jobs starts; use --jobs N");
            return false;
        case gw::platform::InstanceLock::Outcome::Error: host.ShowMessage(error); return false;
    }
    return false;
}

}  // namespace gleanwrightd
