#pragma once
// The automation loop without windows: the one-second tick driven from the console host, until a
// stop signal, a granted restart or, with once, until every ticked plan had its run.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console_host.h"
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
};

// Ticks the plans, runs the loop and returns what it did; ticked then holds the plans ticked at
// the end (time windows tick and untick them). With once, each ticked plan gets its
// list step and then its articles at the plan's interval, and the loop ends when the next list
// step would take a plan that already had its run, or when no plan is left ticked.
RunSummary RunAutomation(gw::engine::StepContext& ctx, gw::store::Settings& settings,
                         const std::filesystem::path& ini, ConsoleHost& host, std::vector<std::int64_t>& ticked,
                         bool once, gw::engine::UpdateServices& services);

// "articles collected N, published N, failed N (already on the target site: N)", and when some
// wait for another attempt, ", to be tried again: N".
std::string SummaryText(const RunSummary& summary);

}  // namespace gleanwrightd
