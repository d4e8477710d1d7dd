#pragma once
// The automation loop: a one-second tick that alternates list steps and article steps over the
// ticked plans, within their daily limits, time windows and per-run limits, watches for stalled
// transfers and restarts the program when it has failed too often or run too long; and the
// buttons that start, stop and run single steps by hand.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/engine_host.h"
#include "engine/engine_models.h"
#include "engine/plan_lease_keeper.h"
#include "engine/restart_check.h"
#include "engine/scheduler_clock.h"
#include "engine/step_context.h"
#include "store/settings.h"

namespace gw::engine {

// The steps and outside services the loop calls. The steps default to CollectList and
// ProcessArticle; the others do nothing while empty.
struct SchedulerHooks {
    std::function<bool(StepContext&)> collect_list;
    std::function<bool(StepContext&, const std::string& article_id)> process_article;
    // Asks for a restart with the restarter; true when granted.
    std::function<bool()> request_restart;
    // The update check (start mode, arguments for the next start).
    std::function<bool(int start_mode, const std::string& arguments)> check_for_update;
    // A number from 0 to 19; 19 runs the occasional update check. Default: a seeded generator.
    std::function<int()> update_draw;
};

class Automation {
public:
    // settings is the record ctx reads: the runs reload it. ini is Gleanwright.ini, whose restart
    // limits are read here; the running time for a restart is counted from here.
    Automation(StepContext& ctx, store::Settings& settings, std::filesystem::path ini, SchedulerHooks hooks = {},
               SchedulerClock clock = SystemClock());

    // The plans with their ticks; the front end loads it (LoadPlanTree) and shows it.
    PlanTree& Tree() { return tree_; }
    const ButtonStates& Buttons() const { return buttons_; }
    const RestartLimits& Limits() const { return limits_; }
    // The basic settings window changed the thresholds.
    void SetLimits(const RestartLimits& limits) { limits_ = limits; }
    // Several workers share the store: the loop works a plan only while it holds the plan's
    // lease, and skips plans leased to other workers. Without a keeper (one worker) no lease is
    // taken. The keeper outlives the loop.
    void UseLeases(PlanLeaseKeeper* leases) { leases_ = leases; }

    // Every second (the timer Timer_timeout).
    void SchedulerTick();
    // Back to back (for a user who owns the source site): when switched on and the plan's
    // interval between articles (plandelay) is 0, runs the next article step at once, as soon as
    // the previous step has ended, instead of at the next tick. It counts no seconds: the tick
    // keeps counting real ones for the watchdog and the time windows. True when a step ran.
    bool NextArticleNow();
    void SetBackToBack(bool on) { back_to_back_ = on; }

    // Chooses CurrentPlanId among the ticked plans; false when none was chosen (a stop is set,
    // or no plan is ticked, which switches the loop off).
    bool SelectNextPlan();
    // Every tenth tick: ticks the timed plans inside their window (and switches the loop on),
    // unticks those that left it.
    void CheckTimeWindows();
    // At the start of each automatic step: true when a restart was granted and the front end was
    // asked to close; the step then does not run.
    bool RestartCheck();
    // The daily run limit of a plan at the loop's clock.
    bool ConsumeDayQuota(const std::string& plan_id, bool check_only);

    // Btn_auto "开始": switches the loop on, or stops it when it is on.
    void StartClicked();
    // Btn_stop "停止": switches the loop off and stops the running step.
    void StopClicked();
    // Btn_dol "采集目录": one list collection outside the loop.
    void CollectListClicked();
    // btn_dof "处理文章" (empty id: the next unprocessed article), or a double click on an
    // article: one article outside the loop.
    void ProcessArticleClicked(const std::string& article_id = {});
    // The tray action "自动运行": toggles the loop without running a step; true when it is now on.
    bool AutoRunToggled();

private:
    void ListStep();
    // SelectNextPlan; with leases, then the free ticked plan whose last turn ended longest ago,
    // under its lease.
    bool SelectLeasedPlan();
    // With leases: the current plan's lease is held for an article step; false when it is not.
    bool HoldCurrentLease();
    // With leases: renews the lease every so often; a lease lost stops the running step.
    void KeepLease();
    void ReleaseLease();
    // With leases: a step by hand holds the current plan's lease or, when another worker has
    // it, says so and is not run; ReleaseLeaseByHand gives the lease up after it unless the loop
    // runs.
    bool HoldLeaseByHand();
    void ReleaseLeaseByHand();
    void ArticleStep();
    // The step hooks with the restart check in front and, after a list collection, the
    // occasional update check.
    bool RunCollectList();
    bool RunProcessArticle(const std::string& article_id);
    void OccasionalUpdateCheck();
    void ReloadSettings();
    void UntickPlan(const std::string& plan_id);
    void ShowButtons(const ButtonStates& buttons);
    void Log(const std::string& text, Colour colour);
    std::string TimeText() const;

    StepContext& ctx_;
    store::Settings& settings_;
    std::filesystem::path ini_;
    SchedulerHooks hooks_;
    SchedulerClock clock_;
    RestartLimits limits_;
    std::int64_t start_ms_ = 0;
    PlanTree tree_;
    ButtonStates buttons_;
    bool buttons_shown_ = false;
    // A restart was granted: no further step starts while the front end closes.
    bool closing_ = false;
    bool back_to_back_ = false;
    PlanLeaseKeeper* leases_ = nullptr;
};

// Gleanwright.ini [engine] back_to_back (default 0: one article per tick at most).
bool ReadBackToBack(const std::filesystem::path& ini);

}  // namespace gw::engine
