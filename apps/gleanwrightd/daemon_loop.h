#pragma once
// The automation loop without windows: the one-second tick driven from the console host, until a
// stop signal, a granted restart or, with once, until every ticked plan had its run.
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console_host.h"
#include "engine/plan_lease_keeper.h"
#include "engine/step_context.h"
#include "engine/update_services.h"
#include "store/settings.h"

namespace gleanwrightd {

// What a run did to table list, counted from the rows.
struct RunSummary {
    long long collected = 0;   // rows added by list steps
    long long published = 0;   // articles that ended with errflag 0
    long long duplicates = 0;  // articles the target site already had (errflag 1)
    long long failed = 0;      // articles that ended with any other code
    long long waiting = 0;     // articles back in the queue for another attempt (at the end)
    // With once: the run ended early because the database refused a write.
    bool store_fault = false;
    // List steps that failed (not those stopped by a signal).
    long long list_failures = 0;
    // Articles that failed in this run, final or back in the queue, by the stage that failed:
    // pages, title, items, attachments, upload, publish.
    std::map<std::string, long long> failed_by_kind;
    // With once: plans whose list steps all failed; or, when no list step started at all, the
    // plans ticked at the start.
    long long plans_not_worked = 0;
};

// Ticks the plans, runs the loop and returns what it did; ticked then holds the plans ticked at
// the end (time windows tick and untick them). reload_signal, set by SIGHUP, reloads the
// settings and plans before the next step and is cleared. With once, each ticked plan gets its
// list step and then its articles at the plan's interval, and the loop ends when the next list
// step would take a plan that already had its run, or when no plan is left ticked. With leases
// (one of several workers) the loop works only plans it holds the lease of, and neither checks
// for updates nor asks for a restart: the parent process owns the program.
RunSummary RunAutomation(gw::engine::StepContext& ctx, gw::store::Settings& settings,
                         const std::filesystem::path& ini, ConsoleHost& host, std::vector<std::int64_t>& ticked,
                         bool once, gw::engine::UpdateServices& services, volatile std::sig_atomic_t& reload_signal,
                         gw::engine::PlanLeaseKeeper* leases = nullptr);

// "articles collected N, published N, failed N (already on the target site: N)", and when some
// wait for another attempt, ", to be tried again: N"; then "; list steps failed N", and
// "; failed articles by kind: publish N, ..." when some failed.
std::string SummaryText(const RunSummary& summary);
// The same as one JSON object on one line.
std::string SummaryJson(const RunSummary& summary);

}  // namespace gleanwrightd
