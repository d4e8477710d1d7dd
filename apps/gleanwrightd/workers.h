#pragma once
// gleanwrightd --jobs N: N worker processes over the folder's gw.db, each a gleanwrightd of its
// own (--worker K), so that one can die alone. The parent holds the folder's single-instance
// lock, has done the start checks, forwards the stop and reload signals and reports how each
// worker ended. The workers share the plans through their leases (plan_lease.h).
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console_host.h"

namespace gleanwrightd {

inline constexpr int kMaxJobs = 64;

struct WorkerLaunch {
    std::filesystem::path folder;
    int jobs = 1;
    // The ticked plans, given to every worker.
    std::vector<std::int64_t> plans;
    // The --panes list as given, passed on.
    std::optional<std::string> panes;
    // The --database address as given, passed on; without it the workers read Gleanwright.ini as
    // the parent did.
    std::optional<std::string> database;
};

// The arguments of worker number (from 1 on).
std::vector<std::string> WorkerArguments(const WorkerLaunch& launch, int number);

// Starts the workers and waits until every one has ended; a stop signal is passed on as SIGTERM,
// a reload as SIGHUP. Returns the number of workers that could not start, ended by a signal or
// with a status other than 0.
int SuperviseWorkers(const WorkerLaunch& launch, ConsoleHost& host, const volatile std::sig_atomic_t& stop_signal,
                     volatile std::sig_atomic_t& reload_signal);

// In a worker, before anything else: it ends with its parent, and it runs only while another
// process (the parent) holds the folder's lock. False, after saying why, when it must not run.
bool WorkerMayStart(const std::filesystem::path& folder, ConsoleHost& host);

}  // namespace gleanwrightd
