/*
 * Drives the automation loop from a one-second tick that counts idle and wait seconds, aborts
 * transfers stalled past the read timeout and checks timed plans every tenth tick. With the loop
 * on and idle, the tick runs a list step once delaytime is over, or an article step once
 * ArticleInterval is over. A list step picks a ticked plan, under a lease when workers share the
 * store, spends its daily quota and collects the list; article steps follow until ListStepDue is
 * set again. BusyFlag marks a running step so the tick never starts a second one.
 */
#include "engine/scheduler.h"


#include <exception>
#include <new>
#include <random>
#include <vector>

#include "engine/article_step.h"
#include "engine/day_quota.h"
#include "engine/list_step.h"
#include "engine/plan_rotation.h"
#include "engine/product.h"
#include "engine/step_failure.h"
#include "engine/time_windows.h"
#include "net/active_requests.h"
#include "rules/random.h"
#include "rules/text.h"
#include "store/ini_file.h"
#include "store/loaders.h"

namespace gw::engine {
namespace {

constexpr const char* kWaitingLine = "\r\n状态：等待下一个操作……";
constexpr const char* kStoppedLine = "状态：运行已停止";
// The counter is raised before this test and reset to 0 after it, so the window check runs when it
// reaches 10, on every tenth tick.
constexpr int kTicksPerWindowCheck = 9;  // the check runs when the counter passes this

// Fills each empty step hook with its default so the loop calls them unchecked; request_restart
// and check_for_update may stay empty and are tested where they are used.
SchedulerHooks WithDefaults(SchedulerHooks hooks) {
    if (!hooks.collect_list) hooks.collect_list = [](StepContext& ctx) { return CollectList(ctx); };
    if (!hooks.process_article)
        hooks.process_article = [](StepContext& ctx, const std::string& id) { return ProcessArticle(ctx, id); };
    if (!hooks.update_draw)
        hooks.update_draw = [] { return std::uniform_int_distribution<int>(0, 19)(rules::ProcessRandom()); };
    return hooks;
}

}  // namespace

// limits_ and back_to_back_ read ini_, and start_ms_ reads clock_, after those are moved in; this
// depends on ini_ and clock_ being declared before them.
Automation::Automation(StepContext& ctx, store::Settings& settings, std::filesystem::path ini, SchedulerHooks hooks,
                       SchedulerClock clock)
    : ctx_(ctx),
      settings_(settings),
      ini_(std::move(ini)),
      hooks_(WithDefaults(std::move(hooks))),
      clock_(std::move(clock)),
      limits_(ReadRestartLimits(ini_)),
      start_ms_(clock_.milliseconds()),
      back_to_back_(ReadBackToBack(ini_)) {}

bool ReadBackToBack(const std::filesystem::path& ini) {
    // A missing key reads as 0; any nonzero value switches it on.
    return store::IniReadInteger(ini, "engine", "back_to_back", 0) != 0;
}

void Automation::SchedulerTick() {
    EngineState& state = ctx_.state;
    ctx_.host.SetIdleSeconds(state.IdleSeconds);
    ++state.IdleSeconds;
    // Watchdog: with readtimeout 30, a busy step is aborted when IdleSeconds reaches 36;
    // NetTimedOut records why the requests ended.
    if (state.BusyFlag && state.IdleSeconds > settings_.readtimeout + 5) {
        state.NetTimedOut = true;
        net::AbortAllRequests();
        state.IdleSeconds = 0;
    }
    ++state.TimeWindowCounter;
    // Runs ahead of the early return, so an open dialog or a closing front end does not stop lease
    // renewal.
    KeepLease();
    if (state.DialogOpen || closing_) return;

    // While paused the counter keeps rising, so the check runs on the first tick after the pause
    // ends.
    if (state.TimeWindowCounter > kTicksPerWindowCheck && !state.Pause) {
        state.TimeWindowCounter = 0;
        CheckTimeWindows();
    }
    // WaitSeconds restarts from 0 whenever a step is busy, the loop is off or the store pause
    // runs, so each delay is counted from idle.
    if (!state.NetBusy) {
        if (state.BusyFlag || !state.AutoMode) {
            state.WaitSeconds = 0;
        } else if (state.StorePauseSeconds > 0) {
            // The store refused a write: nothing is taken until the pause is over.
            --state.StorePauseSeconds;
            state.WaitSeconds = 0;
        } else {
            ++state.WaitSeconds;
            // ListStepDue picks the step; for example, delaytime 5 runs the list step on the sixth
            // idle tick.
            if (state.ListStepDue && state.WaitSeconds > settings_.delaytime) {
                ListStep();
            } else if (!state.ListStepDue && state.WaitSeconds > state.ArticleInterval) {
                ArticleStep();
            }
        }
    }
    // A step may have granted a restart; the buttons are then left as they are.
    if (closing_) return;
    // Starts from the last shown states, so fields not set below keep their values.
    ButtonStates buttons = buttons_;
    if (state.AutoMode) {
        buttons.stop = true;
        buttons.manual = false;
    } else {
        buttons.start = true;
        buttons.stop = state.BusyFlag;
        buttons.manual = true;
    }
    ShowButtons(buttons);
}

// The caller can call it after every step; it runs nothing once a list step is due or the interval
// is not 0, and the tick then takes over.
bool Automation::NextArticleNow() {
    const EngineState& state = ctx_.state;
    // The tick's own conditions for an article step, with the interval already over.
    if (!back_to_back_ || closing_ || state.DialogOpen || !state.AutoMode || state.BusyFlag || state.NetBusy ||
        state.StorePauseSeconds > 0 || state.ListStepDue || state.ArticleInterval != 0)
        return false;
    ArticleStep();
    return true;
}

// StopFlag and BusyFlag are set for the step and reset after it, exceptions included, so the tick
// can start the next step.
void Automation::ListStep() {
    EngineState& state = ctx_.state;
    state.WaitSeconds = 0;
    state.StopFlag = false;
    state.BusyFlag = true;
    try {
        if (SelectLeasedPlan()) {
            // Only a chosen plan ends the list phase and resets the per-run count; otherwise
            // ListStepDue stays set and the next idle period tries again.
            state.ListStepDue = false;
            state.PublishedThisRun = 0;
            // check_only false: the quota is spent here. A plan over its daily limit gives up its
            // lease, is unticked and another plan is made current.
            if (ConsumeDayQuota(state.CurrentPlanId, false)) {
                RunCollectList();
            } else {
                ReleaseLease();
                UntickPlan(state.CurrentPlanId);
                SelectNextPlan();
            }
        }
    } catch (const std::exception& error) {
        ReportStepException(ctx_.host, state, error);
    }
    state.StopFlag = true;
    state.BusyFlag = false;
    if (state.AutoMode && !closing_) Log(kWaitingLine, Colour::black);
}

void Automation::ArticleStep() {
    EngineState& state = ctx_.state;
    state.WaitSeconds = 0;
    state.StopFlag = false;
    state.BusyFlag = true;
    // Stays false when the hook reports an interruption or throws; only then is the interruption
    // line logged.
    bool completed = false;
    try {
        if (HoldCurrentLease()) {
            // An empty id leaves the choice of article to the hook.
            completed = RunProcessArticle("");
        } else {
            // Another worker has the plan now: this worker's turn of it is over.
            state.ListStepDue = true;
            completed = true;
        }
        // The plan's turn ends with its last article (or its postnum): the plan is free again.
        if (state.ListStepDue) ReleaseLease();
    } catch (const std::exception& error) {
        ReportStepException(ctx_.host, state, error);
    }
    state.StopFlag = true;
    state.BusyFlag = false;
    if (closing_) return;
    if (!completed) Log("\r\n" + TimeText() + "\r\n" + "提示：操作中断", Colour::red);
    if (state.AutoMode) {
        Log(kWaitingLine, Colour::black);
    } else {
        Log(kStoppedLine, Colour::blue);
    }
}

// Without leases, SelectNextPlan's choice stands. With leases, it serves only to check that no
// stop is set and some plan is ticked; the plan worked is the first free one this worker manages
// to take.
bool Automation::SelectLeasedPlan() {
    EngineState& state = ctx_.state;
    if (!SelectNextPlan()) {
        ReleaseLease();
        return false;
    }
    if (!leases_) return true;
    // The workers share one turn order: the free plan whose last turn ended longest ago, and not
    // before the pause between plans is over for it, as with one worker.
    for (const std::int64_t id : leases_->FreePlans(TickedPlans(tree_), settings_.delaytime)) {
        if (!leases_->Take(id)) continue;  // another worker was quicker
        // The taken plan replaces SelectNextPlan's choice in both the state and the tree.
        state.CurrentPlanId = std::to_string(id);
        tree_.current = state.CurrentPlanId;
        ctx_.host.PlanTreeChanged();
        ctx_.host.WorkQueryChanged();
        return true;
    }
    Log("\r\nevery ticked plan is worked by another worker or rests; waiting", Colour::grey);
    // ListStepDue stays set, so the next idle period asks again.
    return false;
}

bool Automation::HoldCurrentLease() {
    if (!leases_) return true;
    const store::RecordId id = store::ParseId(ctx_.state.CurrentPlanId);
    if (!id) return true;  // no plan: the article step asks for a list step itself
    if (leases_->Hold(*id)) return true;
    Log("\r\nplan " + ctx_.state.CurrentPlanId + " is worked by another worker now; its turn here is over",
        Colour::grey);
    return false;
}

void Automation::KeepLease() {
    if (!leases_) return;
    // Read first so the message below can name the plan; 0 stands for none.
    const std::optional<std::int64_t> plan = leases_->plan();
    try {
        if (leases_->KeepAlive()) return;
    } catch (const std::exception& error) {
        // The store is busy or failing: the next tick tries again while the lease runs.
        Log(std::string("\r\nwarning: the lease could not be renewed: ") + error.what(), Colour::red);
        return;
    }
    // Lost: the plan lapsed to another worker, which may work it now. A running step stops
    // before it publishes anything more.
    Log("\r\nthe lease of plan " + std::to_string(plan.value_or(0)) + " was lost; the step stops", Colour::red);
    // Only a running step is stopped; ListStepDue makes the next step a list step, which picks a
    // plan anew.
    if (ctx_.state.BusyFlag) ctx_.state.StopFlag = true;
    ctx_.state.ListStepDue = true;
}

void Automation::ReleaseLease() {
    if (!leases_) return;
    try {
        leases_->Release();
    } catch (const std::exception& error) {
        // The lease lapses on its own in time; another worker then takes the plan.
        Log(std::string("\r\nwarning: the lease could not be released: ") + error.what(), Colour::red);
    }
}

bool Automation::SelectNextPlan() {
    EngineState& state = ctx_.state;
    // A pending stop chooses nothing and clears BusyFlag; CurrentPlanId is left unchanged.
    if (state.StopFlag) {
        state.BusyFlag = false;
        return false;
    }
    const auto next = NextPlan(tree_, state.CurrentPlanId);
    // No ticked plan is left: the loop switches itself off, forgets the current plan, resets the
    // captions and asks for a plan.
    if (!next) {
        state.StopFlag = true;
        state.AutoMode = false;
        state.CurrentPlanId.clear();
        tree_.current.clear();
        ctx_.host.SetCaptions(kProductName, kProductName, std::string(kProductName) + " " + kProductVersion);
        Log("\r\n提示：请选择工作方案", Colour::red);
        ctx_.host.PlanTreeChanged();
        return false;
    }
    state.CurrentPlanId = std::to_string(*next);
    tree_.current = state.CurrentPlanId;
    ctx_.host.PlanTreeChanged();
    if (!state.StopFlag) ctx_.host.WorkQueryChanged();
    return true;
}

void Automation::CheckTimeWindows() {
    EngineState& state = ctx_.state;
    const rules::LocalTime now = clock_.local_time();
    std::vector<std::string> ids;
    // The comma-separated ids are trimmed and blank pieces skipped; each plan is loaded afresh on
    // every check.
    rules::SplitByText(settings_.TimedPlanIds, ",", ids);
    for (const std::string& piece : ids) {
        const std::string id = rules::TrimBlanks(piece);
        if (id.empty()) continue;
        try {
            const store::PlanRecord plan = store::LoadPlan(ctx_.db, store::ParseId(id));
            if (!plan.found || !plan.istime) continue;
            // An empty result leaves the plan untouched at this check.
            const std::optional<bool> inside = InTimeWindow(plan.autotime, now);
            if (!inside) continue;
            // Inside the window the quota is only checked; a plan with runs left is marked
            // scheduled and ticked, and the loop is switched on either way.
            if (*inside) {
                if (ConsumeDayQuota(id, true)) {
                    AddScheduled(state.ScheduledPlans, id);
                    if (TickPlan(tree_, plan.id, true)) ctx_.host.PlanTreeChanged();
                }
                state.AutoMode = true;
            } else if (IsScheduled(state.ScheduledPlans, id)) {
                RemoveScheduled(state.ScheduledPlans, id);
                UntickPlan(id);
                // An idle loop whose current plan just left its window moves to another plan at
                // once; a busy step is left to finish.
                if (!state.BusyFlag && id == state.CurrentPlanId) {
                    SelectNextPlan();
                    state.StopFlag = true;
                    state.BusyFlag = false;
                }
            }
        } catch (const std::exception& error) {
            // A plan that cannot be read keeps its window for the next check.
            ReportStepException(ctx_.host, ctx_.state, error);
        }
    }
}

bool Automation::RestartCheck() {
    // Running time is measured from construction; for example, reboot 24 is due after 86,400,000
    // ms.
    if (!RestartDue(ctx_.state, limits_, clock_.milliseconds() - start_ms_)) return false;
    // Without a restarter, or when it refuses, the step runs as usual and the check repeats before
    // the next step.
    if (!hooks_.request_restart || !hooks_.request_restart()) return false;
    // closing_ blocks every later step, log line and button update while the front end closes.
    closing_ = true;
    ctx_.state.StopFlag = true;
    ctx_.host.RequestClose();
    return true;
}

bool Automation::ConsumeDayQuota(const std::string& plan_id, bool check_only) {
    return engine::ConsumeDayQuota(ctx_.db, ini_, plan_id, check_only, clock_.local_time());
}

bool Automation::RunCollectList() {
    // With the loop off, no restart check is made.
    if (ctx_.state.AutoMode && RestartCheck()) return false;
    const bool collected = hooks_.collect_list(ctx_);
    OccasionalUpdateCheck();
    return collected;
}

bool Automation::RunProcessArticle(const std::string& article_id) {
    if (ctx_.state.AutoMode && RestartCheck()) return false;
    return hooks_.process_article(ctx_, article_id);
}

void Automation::OccasionalUpdateCheck() {
    // Runs only on a draw of 19, with autoupdate set and a check hook present.
    if (hooks_.update_draw() != 19 || !settings_.autoupdate || !hooks_.check_for_update) return;
    EngineState& state = ctx_.state;
    const bool was_on = state.AutoMode;
    // The loop is off during the check and is restored after it, even when the check throws; with
    // the loop on, "/auto" is passed as the arguments for the next start.
    state.AutoMode = false;
    try {
        hooks_.check_for_update(1, was_on ? "/auto" : "");
    } catch (const std::exception& error) {
        // The check reports its own failures as results; the loop goes on.
        ReportStepException(ctx_.host, ctx_.state, error);
    }
    state.AutoMode = was_on;
}

void Automation::ReloadSettings() {
    std::string error;
    if (!store::LoadSettings(ctx_.db, settings_, error, [this] { ctx_.host.Pump(); }))
        Log("警告：" + error, Colour::red);
    // Plans scheduled before the reload are no longer recorded as scheduled.
    ctx_.state.ScheduledPlans = ",";
}

void Automation::UntickPlan(const std::string& plan_id) {
    // The id is trimmed first; an id that does not parse is ignored, and the tree is redrawn only
    // when TickPlan reports a change.
    if (const store::RecordId id = store::ParseId(rules::TrimBlanks(plan_id)); id && TickPlan(tree_, *id, false))
        ctx_.host.PlanTreeChanged();
}

void Automation::ShowButtons(const ButtonStates& buttons) {
    // The host is called on the first show and afterwards only when a state changed.
    if (buttons_shown_ && buttons == buttons_) return;
    buttons_shown_ = true;
    buttons_ = buttons;
    ctx_.host.SetButtons(buttons_);
}

void Automation::Log(const std::string& text, Colour colour) { ctx_.host.WriteLog(Pane::Info, text, colour); }

std::string Automation::TimeText() const { return DateTimeText(clock_.local_time()); }

}  // namespace gw::engine
