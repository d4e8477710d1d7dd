#include "daemon_loop.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <chrono>
#include <set>
#include <ctime>

#include "engine/article_outcome.h"
#include "engine/engine_models.h"
#include "engine/list_step.h"
#include "engine/restart_check.h"
#include "engine/scheduler.h"
#include "net/translate.h"
#include "plan_status.h"
#include "store/connection.h"
#include "store/ini_file.h"
#include "store/loaders.h"

namespace gleanwrightd {
namespace {

using gw::engine::Automation;
using gw::engine::EngineState;

// The stage an errflag code names.
std::string FailureKind(int errflag) {
    switch (errflag) {
        case 2: return "pages";
        case 3:
        case 4:
        case 5: return "title";
        case 6: return "items";
        case 7: return "attachments";
        case 8: return "upload";
        case 9:
        case 10:
        case 11:
        case 12: return "publish";
        default: return "other";
    }
}

RunSummary CountRows(gw::store::Connection& db) {
    RunSummary counts;
    auto query = db.Query(
        "select count(*), count(case when actionflag<>0 and errflag=0 then 1 end), "
        "count(case when actionflag<>0 and errflag=1 then 1 end), "
        "count(case when actionflag<>0 and errflag not in (0, 1) then 1 end), "
        "count(case when actionflag=0 and tries>0 then 1 end) from list");
    if (query.Next()) {
        counts.collected = query.Int64(0);
        counts.published = query.Int64(1);
        counts.duplicates = query.Int64(2);
        counts.failed = query.Int64(3);
        counts.waiting = query.Int64(4);
    }
    // Articles that failed, whether final or back in the queue for another attempt.
    auto kinds = db.Query(
        "select errflag, count(*) from list where errflag not in (0, 1) and (actionflag<>0 or tries>0) "
        "group by errflag");
    while (kinds.Next()) {
        counts.failed_by_kind[FailureKind(kinds.Int(0))] += kinds.Int64(1);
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

void ReloadSettingsAndPlans(gw::engine::StepContext& ctx, gw::store::Settings& settings,
                            const std::filesystem::path& ini, Automation& automation, ConsoleHost& host) {
    std::string error;
    if (!gw::store::LoadSettings(ctx.db, settings, error)) {
        host.WriteLog(gw::engine::Pane::Info, "警告：" + error, gw::engine::Colour::red);
        return;
    }
    const auto ticked = gw::engine::TickedPlans(automation.Tree());
    automation.Tree() = gw::engine::LoadPlanTree(ctx.db);
    for (const std::int64_t id : ticked) gw::engine::TickPlan(automation.Tree(), id, true);
    automation.SetLimits(gw::engine::ReadRestartLimits(ini));
    automation.SetBackToBack(gw::engine::ReadBackToBack(ini));
    ctx.translation = gw::net::LoadTranslationServices(ini);
    ctx.state.ScheduledPlans = ",";
    host.WriteLog(gw::engine::Pane::Info, "reloaded settings and plans (SIGHUP)", gw::engine::Colour::black);
}

}  // namespace

std::string SummaryText(const RunSummary& summary) {
    std::string kinds;
    for (const auto& [kind, count] : summary.failed_by_kind) {
        if (count > 0) kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(count);
    }
    return "articles collected " + std::to_string(summary.collected) + ", published " +
           std::to_string(summary.published) + ", failed " + std::to_string(summary.failed) +
           " (already on the target site: " + std::to_string(summary.duplicates) + ")" +
           (summary.waiting > 0 ? ", to be tried again: " + std::to_string(summary.waiting) : std::string()) +
           "; list steps failed " + std::to_string(summary.list_failures) +
           (kinds.empty() ? std::string() : "; failed articles by kind: " + kinds) +
           (summary.plans_not_worked > 0 ? "; plans not worked: " + std::to_string(summary.plans_not_worked)
                                         : std::string());
}

std::string SummaryJson(const RunSummary& summary) {
    nlohmann::json kinds = nlohmann::json::object();
    for (const auto& [kind, count] : summary.failed_by_kind) {
        if (count > 0) kinds[kind] = count;
    }
    const nlohmann::json json = {{"collected", summary.collected},
                                 {"published", summary.published},
                                 {"failed", summary.failed},
                                 {"duplicates", summary.duplicates},
                                 {"waiting", summary.waiting},
                                 {"list_failures", summary.list_failures},
                                 {"failed_by_kind", kinds},
                                 {"plans_not_worked", summary.plans_not_worked},
                                 {"store_fault", summary.store_fault}};
    return json.dump();
}

RunSummary RunAutomation(gw::engine::StepContext& ctx, gw::store::Settings& settings,
                         const std::filesystem::path& ini, ConsoleHost& host, std::vector<std::int64_t>& ticked,
                         bool once, gw::engine::UpdateServices& services, volatile std::sig_atomic_t& reload_signal,
                         gw::engine::PlanLeaseKeeper* leases) {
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
    std::set<std::string> worked;
    long long list_failures = 0;
    gw::engine::SchedulerHooks hooks = leases ? gw::engine::SchedulerHooks{} : gw::engine::UpdateHooks(ctx, services);
    hooks.collect_list = [&visited, &worked, &list_failures, &host, &ini](gw::engine::StepContext& step) {
        const std::string plan = step.state.CurrentPlanId;
        visited.insert(plan);
        host.ForgetLastError();
        const bool completed = gw::engine::CollectList(step);
        const auto id = gw::store::ParseId(plan);
        const std::string now = gw::store::Now();
        if (id) gw::store::IniWriteString(ini, kPlanStatusSection, LastRunKey(*id), now);
        if (completed) {
            worked.insert(plan);
        } else if (!step.state.StopFlag) {
            ++list_failures;
            if (id) {
                gw::store::IniWriteString(
                    ini, kPlanStatusSection, LastErrorKey(*id),
                    now + " list step: " + (host.LastError().empty() ? "failed" : host.LastError()));
            }
        }
        return completed;
    };
    const std::size_t ticked_at_start = ticked.size();
    Automation automation(ctx, settings, ini, hooks);
    automation.UseLeases(leases);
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
    // A single run does not wait for the store to come back: it ends and says so, and the next
    // run takes the work up where the rows show it.
    const auto after_step = [&] {
        if (once && state.StorePauseSeconds > 0 && !state.BusyFlag) store_fault = done = true;
        if (once && RoundDone(automation, state, visited)) done = true;
    };
    // SIGHUP: the settings and plans as they are now, taken between steps only.
    const auto take_reload = [&] {
        if (reload_signal && !state.BusyFlag) {
            reload_signal = 0;
            ReloadSettingsAndPlans(ctx, settings, ini, automation, host);
        }
    };
    host.on_second = [&] {
        take_reload();
        automation.SchedulerTick();
        after_step();
    };
    while (!done && !host.CloseRequested()) {
        host.Pump();
        if (host.StopSignalled() && !state.BusyFlag) break;
        // Out of memory ends the run; the caller saves the state and exits with its status.
        if (state.OutOfMemory && !state.BusyFlag) break;
        // Back to back, the ticks mostly fall inside steps: a reload is taken between them here.
        take_reload();
        if (!done && automation.NextArticleNow()) {
            after_step();
            continue;
        }
        // Nothing happens between ticks: sleep until the next one rather than waking twenty times
        // a second. nanosleep ends early on a signal, so a stop or reload is seen at once.
        const long wait_ms = std::clamp<long>(host.MillisecondsToNextTick(), 1, 1000);
        struct timespec pause {wait_ms / 1000, (wait_ms % 1000) * 1'000'000L};
        ::nanosleep(&pause, nullptr);
    }
    host.on_second = nullptr;
    host.on_stop = nullptr;
    // An outcome the store refused gets one more try before the process ends; should that fail
    // too, the article's mark tells the next start to settle it rather than post it again.
    if (state.PendingOutcome) gw::engine::WritePendingOutcome(ctx);
    ticked = gw::engine::TickedPlans(automation.Tree());
    state.StopFlag = true;

    const RunSummary after = count(before);
    RunSummary summary;
    summary.collected = after.collected - before.collected;
    summary.published = after.published - before.published;
    summary.duplicates = after.duplicates - before.duplicates;
    summary.failed = after.failed - before.failed;
    summary.waiting = after.waiting;
    summary.store_fault = store_fault;
    summary.list_failures = list_failures;
    for (const auto& [kind, number] : after.failed_by_kind) {
        const auto earlier = before.failed_by_kind.find(kind);
        const long long added = number - (earlier == before.failed_by_kind.end() ? 0 : earlier->second);
        if (added > 0) summary.failed_by_kind[kind] = added;
    }
    // A stop signal ends the run early on purpose; otherwise a plan whose list steps all failed
    // could not be worked.
    if (once && !host.StopSignalled()) {
        for (const std::string& plan : visited) summary.plans_not_worked += worked.count(plan) == 0 ? 1 : 0;
        // Plans were ticked, yet not one list step started (no plan could be chosen).
        if (visited.empty()) summary.plans_not_worked = static_cast<long long>(ticked_at_start);
    }
    return summary;
}

}  // namespace gleanwrightd
