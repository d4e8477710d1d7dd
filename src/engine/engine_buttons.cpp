// The buttons of the main work: start and stop of the loop, single steps by hand, the tray's
// automatic run. The front end switches the work pane to the log before calling them.
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "engine/engine_models.h"
#include "engine/scheduler.h"
#include "engine/step_by_hand_lease.h"
#include "engine/step_failure.h"
#include "net/active_requests.h"
#include "rules/text.h"
#include "store/loaders.h"

namespace gw::engine {
namespace {

// Two refusals: kBusyManual for the hand buttons while any step runs, and kBusyAutomatic for the
// start button while a step runs with the loop off.
constexpr const char* kBusyManual = "正在执行采集，请停止后使用本项！";
constexpr const char* kBusyAutomatic = "正在执行自动工作，请点击停止按钮结束自动工作！";

}  // namespace

// While the loop is on, the start button acts as the stop button. Otherwise it switches the loop
// on and runs its first step at once.
void Automation::StartClicked() {
    EngineState& state = ctx_.state;
    if (state.AutoMode) {
        StopClicked();
        return;
    }
    if (state.BusyFlag) {
        ctx_.host.ShowMessage(kBusyAutomatic);
        return;
    }
    ReloadSettings();
    // Start keeps its current state, stop is enabled, and the manual buttons are disabled.
    ShowButtons(ButtonStates{buttons_.start, true, false});
    state.AutoMode = true;
    // Counters are reset and BusyFlag is set before any step, so another click during the step
    // gets a busy message.
    state.WaitSeconds = 0;
    state.IdleSeconds = 0;
    state.StopFlag = false;
    state.BusyFlag = true;
    try {
        // If the id does not parse, no plan runs, but AutoMode stays on.
        if (state.CurrentPlanId.empty()) SelectNextPlan();
        const store::RecordId plan = store::ParseId(rules::TrimBlanks(state.CurrentPlanId));
        if (plan && !state.StopFlag) {
            // When the call returns false, the log says the plan's runs for today are done. The
            // plan is then unticked and the next one chosen, without running a step.
            if (ConsumeDayQuota(state.CurrentPlanId, false)) {
                tree_.current = state.CurrentPlanId;
                ctx_.host.WorkQueryChanged();
                // With limit 1 and due_only, this only asks whether at least one article is due.
                // If so, WaitSeconds is set to ArticleInterval, as if a full interval had already
                // passed, and an article step is next.
                if (!LoadWorkQuery(ctx_.db, *plan, 1, /*due_only=*/true).empty()) {
                    state.ListStepDue = false;
                    state.WaitSeconds = state.ArticleInterval;
                } else {
                    // A list step starts the plan's run, as in the loop.
                    state.ListStepDue = false;
                    state.PublishedThisRun = 0;
                    RunCollectList();
                }
            } else {
                UntickPlan(state.CurrentPlanId);
                SelectNextPlan();
                Log("\r\n状态：本方案今日执行数已经完成", Colour::blue);
            }
        }
    } catch (const std::exception& error) {
        // The steps report their own failures as results; what escapes them is shown here.
        ReportStepException(ctx_.host, state, error);
    }
    // The first step always ends with StopFlag set and BusyFlag cleared, while AutoMode stays on.
    state.StopFlag = true;
    state.BusyFlag = false;
}

void Automation::StopClicked() {
    EngineState& state = ctx_.state;
    // Nothing to do when already stopped with the loop off. A click while the loop is on always
    // goes through.
    if (state.StopFlag && !state.AutoMode) return;
    // A stop resets FailCount and forgets the current plan in both the state and the tree.
    state.FailCount = 0;
    state.StopFlag = true;
    state.AutoMode = false;
    state.CurrentPlanId.clear();
    tree_.current.clear();
    ctx_.host.PlanTreeChanged();
    ShowButtons(ButtonStates{true, false, true});
    ctx_.host.SetProgress(0);
    // Only a running step can have requests to abort.
    if (state.BusyFlag) {
        Log("执行：停止工作", Colour::grey);
        net::AbortAllRequests();
    }
}

// Unlike ProcessArticleClicked, this always selects the next plan before collecting, and it
// collects only when the plan's lease can be held.
void Automation::CollectListClicked() {
    EngineState& state = ctx_.state;
    if (state.BusyFlag) {
        ctx_.host.ShowMessage(kBusyManual);
        return;
    }
    state.IdleSeconds = 0;
    state.WaitSeconds = 0;
    state.StopFlag = false;
    state.BusyFlag = true;
    try {
        ReloadSettings();
        SelectNextPlan();
        if (!state.CurrentPlanId.empty() && !state.StopFlag && HoldLeaseByHand()) RunCollectList();
    } catch (const std::exception& error) {
        ReportStepException(ctx_.host, state, error);
    }
    // The lease is given up on every path: after success, a refused lease, a stop or an exception.
    ReleaseLeaseByHand();
    state.StopFlag = true;
    state.BusyFlag = false;
    Log("状态：运行已停止", Colour::blue);
}

void Automation::ProcessArticleClicked(const std::string& article_id) {
    EngineState& state = ctx_.state;
    if (state.BusyFlag) {
        ctx_.host.ShowMessage(kBusyManual);
        return;
    }
    state.IdleSeconds = 0;
    state.StopFlag = false;
    state.BusyFlag = true;
    try {
        ReloadSettings();
        if (state.CurrentPlanId.empty()) SelectNextPlan();
        if (!HoldLeaseByHand()) {
            Log("状态：运行已停止", Colour::blue);
        } else if (!RunProcessArticle(article_id)) {
            // The interruption note is written only when the step failed because of a stop.
            if (state.StopFlag) Log("\r\n" + TimeText() + "\r\n" + "提示：操作中断", Colour::red);
            Log("状态：运行已停止", Colour::blue);
        }
    } catch (const std::exception& error) {
        ReportStepException(ctx_.host, state, error);
    }
    ReleaseLeaseByHand();
    state.StopFlag = true;
    state.BusyFlag = false;
}

// Returns true, meaning the step may go on, when there is no lease store or the current plan id
// does not parse. A refusal text is logged and returns false.
bool Automation::HoldLeaseByHand() {
    if (!leases_) return true;
    const store::RecordId plan = store::ParseId(ctx_.state.CurrentPlanId);
    if (!plan) return true;  // no plan: the step has nothing to work
    const std::optional<std::string> refused = HoldLeaseForStepByHand(*leases_, ctx_.db, *plan);
    if (!refused) return true;
    Log("\r\n" + *refused, Colour::red);
    return false;
}

void Automation::ReleaseLeaseByHand() {
    // The loop keeps the lease of the plan it works; a step by hand alone gives it up again.
    if (!ctx_.state.AutoMode) ReleaseLease();
}

// Flips AutoMode without starting or stopping a step. Start is enabled only when the loop is off,
// stop only when it is on, and the manual buttons keep their state.
bool Automation::AutoRunToggled() {
    EngineState& state = ctx_.state;
    state.AutoMode = !state.AutoMode;
    ShowButtons(ButtonStates{!state.AutoMode, state.AutoMode, buttons_.manual});
    return state.AutoMode;
}

}  // namespace gw::engine
