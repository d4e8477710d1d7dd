#include "daemon_loop.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "engine/article_outcome.h"
#include "engine/engine_models.h"
#include "engine/list_step.h"
#include "engine/scheduler.h"

namespace gleanwrightd {
namespace {

using gw::engine::Automation;
using gw::engine::EngineState;

RunSummary CountRows(gw::store::Connection& db) {
    RunSummary counts;
    SQLite::Statement query = db.Query(
        "select count(*), coalesce(sum(actionflag<>0 and errflag=0), 0), coalesce(sum(actionflag<>0 and errflag=1), 0), "
        "coalesce(sum(actionflag<>0 and errflag not in (0, 1)), 0), coalesce(sum(actionflag=0 and tries>0), 0) "
        "from list");
    if (query.executeStep()) {
        counts.collected = query.getColumn(0).getInt64();
        counts.published = query.getColumn(1).getInt64();
        counts.duplicates = query.getColumn(2).getInt64();
        counts.failed = query.getColumn(3).getInt64();
        counts.waiting = query.getColumn(4).getInt64();
    }
    return counts;
}

// Every plan still ticked has had its list step, and the loop is about to choose the next one.
bool RoundDone(Automation& automation, const EngineState& state, const std::set<std::string>& visited) {
    if (state.BusyFlag) return false;
    if (!state.AutoMode) return true;
    if (!state.ListStepDue) return false;
    const auto ticked = gw::engine::TickedPlans(automation.Tree());
    return std::all_of(ticked.begin(), ticked.end(),
                       [&visited](std::int64_t id) { return visited.count(std::to_string(id)) > 0; });
}

}  // namespace

std::string SummaryText(const RunSummary& summary) {
    return "articles collected " + std::to_string(summary.collected) + ", published " +
           std::to_string(summary.published) + ", failed " + std::to_string(summary.failed) +
           " (already on the target site: " + std::to_string(summary.duplicates) + ")" +
           (summary.waiting > 0 ? ", to be tried again: " + std::to_string(summary.waiting) : std::string());
}

RunSummary RunAutomation(gw::engine::StepContext& ctx, gw::store::Settings& settings,
                         const std::filesystem::path& ini, ConsoleHost& host, std::vector<std::int64_t>& ticked,
                         bool once, gw::engine::UpdateServices& services) {
    EngineState& state = ctx.state;
    // The counts are only for the summary: a store that cannot answer them does not stop the run.
    const auto count = [&ctx, &host](const RunSummary& fallback) {
        try {
            return CountRows(ctx.db);
        } catch (const std::exception& error) {
            host.WriteLog(gw::engine::Pane::Info, std::string("警告：") + error.what(), gw::engine::Colour::red);
            return fallback;
        }
    };
    const RunSummary before = count(RunSummary{});

    std::set<std::string> visited;
    gw::engine::SchedulerHooks hooks = gw::engine::UpdateHooks(ctx, services);
    hooks.collect_list = [&visited](gw::engine::StepContext& step) {
        visited.insert(step.state.CurrentPlanId);
        return gw::engine::CollectList(step);
    };
    Automation automation(ctx, settings, ini, hooks);
    automation.Tree() = gw::engine::LoadPlanTree(ctx.db);
    for (const std::int64_t id : ticked) gw::engine::TickPlan(automation.Tree(), id, true);

    state.AutoMode = true;
    if (once) {
        // A run begins with the list step of the first ticked plan, at the first tick.
        state.CurrentPlanId.clear();
        state.ListStepDue = true;
        state.WaitSeconds = settings.delaytime;
    }
    bool done = false;
    host.on_stop = [&automation] { automation.StopClicked(); };
    bool store_fault = false;
    host.on_second = [&] {
        automation.SchedulerTick();
        // A single run does not wait for the store to come back: it ends and says so, and the
        // next run takes the work up where the rows show it.
        if (once && state.StorePauseSeconds > 0 && !state.BusyFlag) store_fault = done = true;
        if (once && RoundDone(automation, state, visited)) done = true;
    };
    while (!done && !host.CloseRequested()) {
        host.Pump();
        if (host.StopSignalled() && !state.BusyFlag) break;
        // Out of memory ends the run; the caller saves the state and exits with its status.
        if (state.OutOfMemory && !state.BusyFlag) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    host.on_second = nullptr;
    host.on_stop = nullptr;
    // An outcome the store refused gets one more try before the process ends; should that fail
    // too, the article's mark tells the next start to settle it rather than post it again.
    if (state.PendingOutcome) gw::engine::WritePendingOutcome(ctx);
    ticked = gw::engine::TickedPlans(automation.Tree());
    state.StopFlag = true;

    const RunSummary after = count(before);
    return RunSummary{after.collected - before.collected, after.published - before.published,
                      after.duplicates - before.duplicates, after.failed - before.failed, after.waiting,
                      store_fault};
}

}  // namespace gleanwrightd
