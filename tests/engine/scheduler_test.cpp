// The automation loop: plan rotation, daily limits, time windows, per-run limits, the watchdog,
// the restart and the buttons, with a fake clock and fake steps.
#include "engine/scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "engine/day_quota.h"
#include "engine/plan_rotation.h"
#include "engine/restart_check.h"
#include "engine/time_windows.h"
#include "net/active_requests.h"
#include "net/http_client.h"
#include "store/ini_file.h"
#include "store/loaders.h"
#include "store/schema.h"
#include "support/http_server.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace gw::engine {
namespace {

// The fake clock's starting time, 2026-03-02 09:00:00. The window tests treat that date as a
// Monday, so it is a weekday inside an 8:00 to 18:00 window, and it is the timestamp the failure
// line is expected to carry.
constexpr rules::LocalTime kMonday9{2026, 3, 2, 9, 0, 0};

// Records what the loop pushes to the window, beyond the lines and messages RecordingHost already
// keeps. It keeps the button states, the close requests and the window caption, so tests can check
// them after the loop has run.
class SchedulerHost : public gwtest::RecordingHost {
public:
    // buttons stays empty until the loop calls SetButtons, so ASSERT_TRUE(host.buttons) proves the
    // loop set them at all.
    void SetButtons(const ButtonStates& states) override { buttons = states; }
    // Counts instead of closing. A granted restart shows up as exactly one increment.
    void RequestClose() override { ++close_requests; }
    // Only the window caption is kept; the other two captions are ignored.
    void SetCaptions(const std::string& window_caption, const std::string&, const std::string&) override {
        caption = window_caption;
    }
    // Matches whole lines exactly, so an expected text must include any leading "\r\n" the loop
    // writes before it.
    bool Wrote(const std::string& text) const {
        for (const auto& line : lines)
            if (line.text == text) return true;
        return false;
    }

    std::optional<ButtonStates> buttons;
    int close_requests = 0;
    std::string caption;
};

// Each test gets a fresh database in its own temporary folder, with the ini file beside it. The
// fixture also owns the state, the host and the two fake clocks that the loop reads through
// SchedulerClock.
class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() {
        std::string error;
        // A failed creation is reported with the error text, and construction goes on.
        EXPECT_TRUE(store::CreateDatabase(folder.path(), error)) << error;
        // Opened only after CreateDatabase has made the store, which is why the connection is held
        // through a pointer rather than built with the other members.
        db = std::make_unique<store::Connection>(folder.path());
        ini = store::IniPath(folder.path());
        // With a delaytime of 0, steps can run on the first ticks. Tests that want no step at all
        // raise it to 100000.
        settings.delaytime = 0;
        settings.readtimeout = 60;
        // The context refers to the fixture's host, state, db and settings. Changes the hooks make
        // through c.state are therefore seen in the fixture's state.
        ctx = std::make_unique<StepContext>(host, state, *db, settings);
    }

    // Plans A, B, C (ids 1, 2, 3) in one group, in that order, plus what the test adds.
    void AddPlans(const std::string& more = "") {
        db->Execute("insert into glist (g_id, g_name, g_type) values (1, 'g', 'plan')");
        // more is appended inside the VALUES list, so it must begin with a comma, as in ", (4,
        // 'D', 1)".
        db->Execute("insert into plan (id, name, g_id) values (1, 'A', 1), (2, 'B', 1), (3, 'C', 1)" + more);
    }

    // The loop over the plan tree as it is in the database now, with the ticks given.
    Automation& Loop(std::initializer_list<std::int64_t> ticked, SchedulerHooks hooks = {}) {
        // The default list hook records the current plan id, so tests read the order of list steps
        // from list_steps.
        if (!hooks.collect_list) {
            hooks.collect_list = [this](StepContext& c) {
                list_steps.push_back(c.state.CurrentPlanId);
                return true;
            };
        }
        if (!hooks.process_article) {
            // A plan without unprocessed articles hands back to the list step.
            hooks.process_article = [](StepContext& c, const std::string&) {
                c.state.ListStepDue = true;
                return true;
            };
        }
        // A fixed draw keeps the update check from varying between runs. The update test sets it
        // to 18 or 19 to choose whether a check happens.
        if (!hooks.update_draw) hooks.update_draw = [] { return 0; };
        // Each call replaces the previous loop, while db, ini and state carry over. The first
        // clock gives wall time for day quotas and windows; the second gives milliseconds, which
        // the running-hours limit is measured on.
        automation = std::make_unique<Automation>(
            *ctx, settings, ini, std::move(hooks),
            SchedulerClock{[this] { return now; }, [this] { return milliseconds; }});
        // The tree is loaded when Loop is called, so database changes made before the call are
        // seen.
        automation->Tree() = LoadPlanTree(*db);
        for (const std::int64_t id : ticked) TickPlan(automation->Tree(), id, true);
        return *automation;
    }

    void TickUntilListSteps(std::size_t count) {
        // The cap of 200 ticks ends a loop that never reaches count. The test's own check on
        // list_steps then fails instead of hanging.
        for (int i = 0; i < 200 && list_steps.size() < count; ++i) automation->SchedulerTick();
    }

    void Tick(int times) {
        for (int i = 0; i < times; ++i) automation->SchedulerTick();
    }

    gwtest::TempFolder folder;
    std::unique_ptr<store::Connection> db;
    std::filesystem::path ini;
    store::Settings settings;
    EngineState state;
    SchedulerHost host;
    std::unique_ptr<StepContext> ctx;
    std::unique_ptr<Automation> automation;
    // Both clocks stand still unless a test moves them; ticking does not advance them.
    rules::LocalTime now = kMonday9;
    std::int64_t milliseconds = 1'000'000;
    std::vector<std::string> list_steps;
};

// --- choosing the next plan -------------------------------------------------------------------

TEST(NextPlanTest, RoundRobinOverTheTickedPlansInTreeOrder) {
    // selected 0 means no selected plan; current is the id as text; next is nullopt when NextPlan
    // finds nothing to return.
    struct Case {
        std::vector<std::int64_t> ticked;
        std::int64_t selected;
        std::string current;
        std::optional<std::int64_t> next;
    };
    // Two groups: 1, 2 | 3, 4.
    const Case cases[] = {
        {{1, 2, 3}, 0, "2", 3},   // after the current one
        {{1, 2, 3}, 0, "3", 1},   // wraps round
        {{1, 3}, 0, "2", 3},      // the current one was unticked: the ticked plan after its place
        {{1, 2, 3}, 0, "4", 1},   // unticked, nothing ticked after it: the first
        {{1, 2, 3}, 0, "", 1},    // nothing current
        {{1, 2, 3}, 0, "99", 1},  // a current plan that is gone
        {{2}, 0, "2", 2},         // the only ticked plan stays
        {{1, 2, 3}, 3, "1", 3},   // ticked and selected: taken first
        {{1, 2}, 3, "1", 2},      // selected but not ticked: no preference
        {{}, 0, "2", std::nullopt},
    };
    // A fresh tree per case, because NextPlan clears selected once it has used it, as the next
    // test shows.
    for (const Case& c : cases) {
        PlanTree tree;
        // Plans 1 and 2 sit in group g1 and plans 3 and 4 in g2. Tree order runs across groups, so
        // 2 is followed by 3.
        tree.groups = {PlanGroup{1, "g1", false, {{1, "A"}, {2, "B"}}}, PlanGroup{2, "g2", false, {{3, "C"}, {4, "D"}}}};
        tree.selected = c.selected;
        for (const std::int64_t id : c.ticked) TickPlan(tree, id, true);
        EXPECT_EQ(NextPlan(tree, c.current), c.next) << "current " << c.current << ", selected " << c.selected;
    }
}

TEST(NextPlanTest, TheSelectedPlanIsPreferredOnce) {
    PlanTree tree;
    // The third field ticks each plan. The table above shows the selected plan is only preferred
    // when it is ticked.
    tree.groups = {PlanGroup{1, "g", false, {{1, "A", true}, {2, "B", true}, {3, "C", true}}}};
    tree.selected = 3;
    EXPECT_EQ(NextPlan(tree, "1"), 3);
    // The preference is used up: selected drops to 0, so from 3 the round robin wraps to 1.
    EXPECT_EQ(tree.selected, 0);
    EXPECT_EQ(NextPlan(tree, "3"), 1);
}

TEST_F(SchedulerTest, ListStepsTakeTheTickedPlansInTurn) {
    AddPlans();
    Loop({1, 2, 3});
    state.AutoMode = true;
    state.ListStepDue = true;
    state.CurrentPlanId = "2";
    TickUntilListSteps(3);
    // Starting from current 2, the turns go 3, 1, 2, and the tree's current ends on the last plan
    // worked.
    EXPECT_EQ(list_steps, (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(automation->Tree().current, "2");
    EXPECT_TRUE(host.Wrote("\r\n状态：等待下一个操作……"));
    // After a finished step, BusyFlag is clear and StopFlag is set while AutoMode stays on.
    EXPECT_FALSE(state.BusyFlag);
    EXPECT_TRUE(state.StopFlag);
}

TEST_F(SchedulerTest, AnUntickedCurrentPlanIsFollowedByTheNextInTheTree) {
    AddPlans();
    Loop({1, 3});
    state.AutoMode = true;
    state.ListStepDue = true;
    state.CurrentPlanId = "2";
    TickUntilListSteps(1);
    // Plan 2 is unticked but still marks its place, so the ticked plan after it, 3, comes next
    // rather than 1.
    EXPECT_EQ(list_steps, (std::vector<std::string>{"3"}));
}

TEST_F(SchedulerTest, WithoutATickedPlanTheLoopSwitchesItselfOff) {
    AddPlans();
    Loop({});
    state.AutoMode = true;
    state.ListStepDue = true;
    state.CurrentPlanId = "2";
    Tick(3);
    EXPECT_TRUE(list_steps.empty());
    // With nothing ticked, the loop switches itself off, drops the current plan, prompts for a
    // plan, resets the caption and sets the buttons.
    EXPECT_FALSE(state.AutoMode);
    EXPECT_TRUE(state.CurrentPlanId.empty());
    EXPECT_TRUE(host.Wrote("\r\n提示：请选择工作方案"));
    EXPECT_EQ(host.caption, "Gleanwright2");
    ASSERT_TRUE(host.buttons);
    // These are the same button states that StopClicked leaves.
    EXPECT_EQ(*host.buttons, (ButtonStates{true, false, true}));
}

// --- daily limit --------------------------------------------------------------------------------

TEST_F(SchedulerTest, DayQuotaCountsRunsPerDayInTheIniFile) {
    // Plan 4 keeps the default dayaction, which the check below shows puts no limit on it.
    AddPlans(", (4, 'D', 1)");
    // A dayaction of 2 allows two runs per day, counted down in the ini key plan1.
    db->Execute("update plan set dayaction=2 where id=1");
    struct Step {
        rules::LocalTime at;
        bool check_only;
        bool allowed;
        int remaining;  // "plan1" afterwards
    };
    // One second after midnight already counts as a new day.
    const rules::LocalTime next_day{2026, 3, 3, 0, 0, 1};
    // Trace: the check alone writes nothing, so -1 comes back as the default for a missing key.
    // The first run stores 2-1=1 and the second stores 0. The third run is refused and leaves 0.
    // On the next day the count restarts at 2 and the run leaves 1.
    const Step steps[] = {
        {kMonday9, true, true, -1},   // asking uses nothing up
        {kMonday9, false, true, 1},   // the first run starts the day
        {kMonday9, true, true, 1},
        {kMonday9, false, true, 0},
        {kMonday9, true, false, 0},
        {kMonday9, false, false, 0},  // the third run of the day is refused
        {next_day, false, true, 1},   // a new day starts again
    };
    int index = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(ConsumeDayQuota(*db, ini, "1", step.check_only, step.at), step.allowed) << "step " << index;
        EXPECT_EQ(store::IniReadInteger(ini, "planday", "plan1", -1), step.remaining) << "step " << index;
        ++index;
    }
    // After the new-day run, the stored time is that run's time, written as text.
    EXPECT_EQ(store::IniReadDateTime(ini, "planday", "plantime1"), "2026-03-03 00:00:01");
    EXPECT_TRUE(ConsumeDayQuota(*db, ini, "4", false, kMonday9)) << "dayaction 0 has no limit";
    // An empty plan id is refused.
    EXPECT_FALSE(ConsumeDayQuota(*db, ini, "", false, kMonday9));

    // A stored date that cannot be read starts the day again.
    store::IniWriteString(ini, "planday", "plantime1", "3/3/2026");
    EXPECT_TRUE(ConsumeDayQuota(*db, ini, "1", false, next_day));
    EXPECT_EQ(store::IniReadInteger(ini, "planday", "plan1", -1), 1);
}

TEST_F(SchedulerTest, AUsedUpPlanIsUntickedAndTheNextDayRunsAgain) {
    AddPlans();
    db->Execute("update plan set dayaction=2 where id=1");
    Loop({1});
    state.AutoMode = true;
    state.ListStepDue = true;
    TickUntilListSteps(2);
    ASSERT_EQ(list_steps.size(), 2u);
    // Ten more ticks confirm that no third run happens once the day's two are used.
    Tick(10);
    EXPECT_EQ(list_steps.size(), 2u);
    EXPECT_TRUE(TickedPlans(automation->Tree()).empty());
    EXPECT_FALSE(state.AutoMode) << "no plan left ticked";

    // Moving the fake clock past midnight starts a new day, and re-ticking plus AutoMode resume
    // the loop.
    now = rules::LocalTime{2026, 3, 3, 0, 0, 5};
    TickPlan(automation->Tree(), 1, true);
    state.AutoMode = true;
    TickUntilListSteps(3);
    EXPECT_EQ(list_steps.size(), 3u);
    EXPECT_EQ(store::IniReadInteger(ini, "planday", "plan1", -1), 1);
    EXPECT_EQ(store::IniReadDateTime(ini, "planday", "plantime1"), "2026-03-03 00:00:05");
}

// --- time windows -------------------------------------------------------------------------------

TEST(TimeWindowTest, InsideFromStartUntilEndOnTheWeekDays) {
    // inside is nullopt when autotime cannot be read.
    struct Case {
        const char* autotime;
        rules::LocalTime at;
        std::optional<bool> inside;
    };
    // The format is "start;end;,days,". As the cases show, days 2 to 6 cover Monday to Friday and
    // 1 covers Sunday. The start is inside the window and the end is outside, and times may carry
    // seconds. A missing day list, hour 25 or a non-numeric time gives nullopt.
    const Case cases[] = {
        {"8:00;18:00;,2,3,4,5,6,", {2026, 3, 2, 8, 0, 0}, true},      // Monday at the start
        {"8:00;18:00;,2,3,4,5,6,", {2026, 3, 2, 7, 59, 59}, false},
        {"8:00;18:00;,2,3,4,5,6,", {2026, 3, 6, 17, 59, 59}, true},   // Friday
        {"8:00;18:00;,2,3,4,5,6,", {2026, 3, 6, 18, 0, 0}, false},    // the end is outside
        {"8:00;18:00;,2,3,4,5,6,", {2026, 3, 7, 9, 0, 0}, false},     // Saturday
        {"8:00;18:00;,2,3,4,5,6,", {2026, 3, 8, 9, 0, 0}, false},     // Sunday
        {"08:30:15;9:00;,1,", {2026, 3, 8, 8, 30, 15}, true},
        {"8:00;18:00", {2026, 3, 2, 9, 0, 0}, std::nullopt},
        {"8:00;25:00;,2,", {2026, 3, 2, 9, 0, 0}, std::nullopt},
        {"eight;18:00;,2,", {2026, 3, 2, 9, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(InTimeWindow(c.autotime, c.at), c.inside) << c.autotime;
}

TEST(TimeWindowTest, ScheduledPlansKeepEachIdOnce) {
    // ScheduledPlans starts as "," and keeps its ids between commas.
    std::string scheduled = ",";
    AddScheduled(scheduled, "3");
    AddScheduled(scheduled, "13");
    // Adding "3" again keeps a single copy, and "13" is kept apart from "3" both when adding and
    // when removing.
    AddScheduled(scheduled, "3");
    EXPECT_EQ(scheduled, ",3,13,");
    EXPECT_TRUE(IsScheduled(scheduled, "13"));
    RemoveScheduled(scheduled, "3");
    EXPECT_EQ(scheduled, ",13,");
    EXPECT_FALSE(IsScheduled(scheduled, "3"));
}

TEST_F(SchedulerTest, ATimeWindowTicksThePlanAndSwitchesTheLoopOnOnWeekDays) {
    AddPlans();
    // The window text is stored inside autotime tags, and TimedPlanIds below names plan 2 as a
    // timed plan.
    db->Execute("update plan set istime=1, autotime='<@autotime@>8:00;18:00;,2,3,4,5,6,<@/autotime@>' where id=2");
    settings.TimedPlanIds = ",2,";
    // A delaytime this large keeps any step from running, so only the window check acts.
    settings.delaytime = 100000;  // no step in this test
    struct Case {
        rules::LocalTime at;
        bool switched_on;
    };
    const Case cases[] = {
        {{2026, 3, 2, 8, 0, 0}, true},    // Monday
        {{2026, 3, 4, 12, 0, 0}, true},   // Wednesday
        {{2026, 3, 2, 7, 59, 0}, false},  // before the window
        {{2026, 3, 7, 9, 0, 0}, false},   // Saturday
        {{2026, 3, 8, 9, 0, 0}, false},   // Sunday
    };
    for (const Case& c : cases) {
        // State carries over from case to case, so the loop flag, the tick counter and the
        // scheduled list are reset each time. Loop({}) then rebuilds the tree with nothing ticked.
        state.AutoMode = false;
        state.TimeWindowCounter = 0;
        state.ScheduledPlans = ",";
        now = c.at;
        Loop({});
        Tick(9);
        EXPECT_FALSE(state.AutoMode) << "only every tenth tick checks";
        // The tenth tick runs the check. Inside the window it ticks plan 2, records it in
        // ScheduledPlans and switches the loop on.
        Tick(1);
        EXPECT_EQ(state.AutoMode, c.switched_on) << DateTimeText(c.at);
        EXPECT_EQ(TickedPlans(automation->Tree()), c.switched_on ? std::vector<std::int64_t>{2} : std::vector<std::int64_t>{})
            << DateTimeText(c.at);
        EXPECT_EQ(state.ScheduledPlans, c.switched_on ? ",2," : ",");
    }
}

TEST_F(SchedulerTest, LeavingTheWindowUnticksThePlan) {
    AddPlans();
    db->Execute("update plan set istime=1, autotime='<@autotime@>8:00;18:00;,2,3,4,5,6,<@/autotime@>' where id=2");
    settings.TimedPlanIds = ",2,";
    settings.delaytime = 100000;
    // Ten seconds before the window closes on a Monday.
    now = {2026, 3, 2, 17, 59, 50};
    Loop({1});
    Tick(10);
    // Plan 1 was ticked by hand; plan 2 was added by the window.
    EXPECT_EQ(TickedPlans(automation->Tree()), (std::vector<std::int64_t>{1, 2}));
    now = {2026, 3, 2, 18, 0, 0};
    Tick(10);
    // At 18:00 the window has ended. Only the plan the window ticked is unticked, and it leaves
    // ScheduledPlans.
    EXPECT_EQ(TickedPlans(automation->Tree()), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(state.ScheduledPlans, ",");
}

TEST_F(SchedulerTest, PauseAndAnOpenDialogSuspendTheWindowCheck) {
    AddPlans();
    db->Execute("update plan set istime=1, autotime='<@autotime@>8:00;18:00;,2,<@/autotime@>' where id=2");
    settings.TimedPlanIds = ",2,";
    Loop({});
    state.Pause = true;
    // While paused, and then while a dialog is open, no check switches the loop on, even across
    // twenty ticks each.
    Tick(20);
    state.Pause = false;
    state.DialogOpen = true;
    Tick(20);
    EXPECT_FALSE(state.AutoMode);
    state.DialogOpen = false;
    // A single tick after the dialog closes is enough; the check does not wait for another ten
    // ticks.
    Tick(1);
    EXPECT_TRUE(state.AutoMode);
}

// --- the per-run limit --------------------------------------------------------------------------

TEST_F(SchedulerTest, PostnumMovesToTheNextPlanAfterThatManyArticles) {
    AddPlans();
    // postnum 5 ends a plan's run after five articles; plandelay 0 lets the next plan start
    // without a wait.
    db->Execute("update plan set postnum=5, plandelay=0");
    std::vector<std::string> articles;
    SchedulerHooks hooks;
    // Always an article left; the per-run limit hands back to the list step, as the article step does.
    hooks.process_article = [&articles](StepContext& c, const std::string&) {
        const store::PlanRecord plan = store::LoadPlan(c.db, store::ParseId(c.state.CurrentPlanId));
        // Once five articles are published in this run, the hook hands back to the list step. Plan
        // 2 also gets five, so PublishedThisRun has started again at 0 for the new plan.
        if (c.state.AutoMode && plan.postnum > 0 && c.state.PublishedThisRun >= plan.postnum) {
            c.state.ListStepDue = true;
            return true;
        }
        articles.push_back(c.state.CurrentPlanId);
        ++c.state.PublishedThisRun;
        return true;
    };
    Loop({1, 2}, hooks);
    state.AutoMode = true;
    state.ListStepDue = true;
    // An ArticleInterval of 0 lets an article step follow on each tick.
    state.ArticleInterval = 0;
    TickUntilListSteps(3);
    // Trace: list step for 1, five articles, the sixth call hands back; list step for 2, five
    // articles, hand back; list step for 1.
    EXPECT_EQ(list_steps, (std::vector<std::string>{"1", "2", "1"}));
    EXPECT_EQ(articles, (std::vector<std::string>{"1", "1", "1", "1", "1", "2", "2", "2", "2", "2"}));
}

// Back to back: the articles of a plan without interval follow each other without a tick, and
// the tick's second counters are left alone.
TEST_F(SchedulerTest, BackToBackRunsTheArticlesWithoutWaitingForTicks) {
    AddPlans();
    // back_to_back is read from the engine section of the ini file.
    store::IniWriteInteger(ini, "engine", "back_to_back", 1);
    int articles = 0;
    SchedulerHooks hooks;
    hooks.process_article = [&articles](StepContext& c, const std::string&) {
        // The sixth call finds five done and hands back to the list step.
        if (articles == 5) {
            c.state.ListStepDue = true;
            return true;
        }
        ++articles;
        return true;
    };
    Loop({1}, hooks);
    state.AutoMode = true;
    state.ListStepDue = true;
    state.ArticleInterval = 0;
    // One tick runs the list step that is due; the articles then run through NextArticleNow.
    Tick(1);
    ASSERT_EQ(list_steps.size(), 1U);
    // Saved so the test can show that back-to-back steps leave the tick's counters alone.
    const int idle = state.IdleSeconds;
    const int window_counter = state.TimeWindowCounter;
    int steps = 0;
    while (steps < 20 && automation->NextArticleNow()) ++steps;
    EXPECT_EQ(articles, 5);
    EXPECT_EQ(steps, 6) << "five articles and the step that hands back to the list step";
    EXPECT_TRUE(state.ListStepDue);
    EXPECT_EQ(state.IdleSeconds, idle);
    EXPECT_EQ(state.TimeWindowCounter, window_counter);
    EXPECT_TRUE(host.Wrote("\r\n状态：等待下一个操作……"));
}

TEST_F(SchedulerTest, BackToBackWaitsForTheTickWhenNotAllowed) {
    AddPlans();
    struct Case {
        const char* name;
        int setting;
        std::function<void(EngineState&)> change;
    };
    // Each case changes one condition from a baseline in which back to back would run.
    // NextArticleNow must refuse and must not call the article hook.
    const std::vector<Case> cases{
        {"switched off", 0, [](EngineState&) {}},
        {"plan interval", 1, [](EngineState& s) { s.ArticleInterval = 1; }},
        {"loop off", 1, [](EngineState& s) { s.AutoMode = false; }},
        {"step running", 1, [](EngineState& s) { s.BusyFlag = true; }},
        {"network busy", 1, [](EngineState& s) { s.NetBusy = true; }},
        {"dialog open", 1, [](EngineState& s) { s.DialogOpen = true; }},
        {"list step due", 1, [](EngineState& s) { s.ListStepDue = true; }},
        {"store pause", 1, [](EngineState& s) { s.StorePauseSeconds = 5; }},
    };
    for (const Case& c : cases) {
        store::IniWriteInteger(ini, "engine", "back_to_back", c.setting);
        int articles = 0;
        SchedulerHooks hooks;
        hooks.process_article = [&articles](StepContext&, const std::string&) { return ++articles > 0; };
        Loop({1}, hooks);
        state.AutoMode = true;
        // State carries over between cases, so every condition that a case may change is reset
        // first.
        state.BusyFlag = state.DialogOpen = state.ListStepDue = false;
        state.NetBusy = false;
        state.StorePauseSeconds = 0;
        state.CurrentPlanId = "1";
        state.ArticleInterval = 0;
        c.change(state);
        EXPECT_FALSE(automation->NextArticleNow()) << c.name;
        EXPECT_EQ(articles, 0) << c.name;
    }
}

TEST_F(SchedulerTest, AFailedArticleStepIsReportedAsInterrupted) {
    AddPlans();
    SchedulerHooks hooks;
    hooks.process_article = [](StepContext&, const std::string&) { return false; };
    Loop({1}, hooks);
    state.AutoMode = true;
    state.CurrentPlanId = "1";
    Tick(2);
    // The failure line carries the fake clock's time, formatted as DateTimeText gives it.
    EXPECT_TRUE(host.Wrote("\r\n2026-03-02 09:00:00\r\n提示：操作中断"));
    EXPECT_TRUE(host.Wrote("\r\n状态：等待下一个操作……"));
}

// --- the watchdog -------------------------------------------------------------------------------

TEST_F(SchedulerTest, TheWatchdogAbortsAStalledRequest) {
    gwtest::TestHttpServer server;
    // The handler blocks until Release or thirty seconds pass, so the request stays open for the
    // watchdog to find.
    server.server().Get("/stall", [&server](const httplib::Request&, httplib::Response& response) {
        server.WaitReleased(std::chrono::seconds(30));
        response.set_content("late", "text/plain");
    });
    server.Start();
    Loop({});

    net::HttpResponse response;
    // The exchange runs on its own thread because RunExchange blocks until the request ends.
    std::thread exchange([&] {
        net::TransferControl control;  // aborted only through the list of running requests
        net::HttpRequest request;
        request.url = server.Url("/stall");
        response = net::RunExchange(request, control);
    });
    while (net::ActiveRequestCount() == 0) std::this_thread::yield();

    state.BusyFlag = true;
    // BusyFlag marks a step as running. The limit comes from the readtimeout of 60 set in the
    // fixture: the first tick does not trip it, the second does.
    state.IdleSeconds = 64;
    automation->SchedulerTick();
    EXPECT_FALSE(state.NetTimedOut) << "66 seconds is not more than readtimeout + 5";
    automation->SchedulerTick();
    EXPECT_TRUE(state.NetTimedOut);
    // Tripping the watchdog also resets the idle count.
    EXPECT_EQ(state.IdleSeconds, 0);
    // Joining before Release shows the exchange ended because it was aborted, not because the
    // server answered.
    exchange.join();
    server.Release();
    EXPECT_TRUE(response.aborted);
    EXPECT_FALSE(response.completed);
}

// --- restart ------------------------------------------------------------------------------------

TEST(RestartDueTest, FailuresOrRunningHours) {
    // limits holds accerr, a number of failures, and reboot, a number of running hours.
    struct Case {
        bool auto_mode;
        int fail_count;
        RestartLimits limits;
        std::int64_t running_ms;
        bool due;
    };
    // A restart is due when failures reach accerr, with 0 switching that check off, or when
    // running time is more than reboot hours. 2 hours is 7,200,000 ms, and only 1 ms more is due.
    // With the loop off, nothing is due.
    const Case cases[] = {
        {true, 3, {3, 0}, 0, true},
        {true, 2, {3, 0}, 0, false},
        {true, 9, {0, 0}, 0, false},
        {false, 3, {3, 0}, 0, false},
        {true, 0, {0, 2}, 7'200'000, false},
        {true, 0, {0, 2}, 7'200'001, true},
        {true, 1, {3, 2}, 7'200'001, true},
    };
    for (const Case& c : cases) {
        EngineState state;
        state.AutoMode = c.auto_mode;
        state.FailCount = c.fail_count;
        EXPECT_EQ(RestartDue(state, c.limits, c.running_ms), c.due)
            << c.fail_count << "/" << c.limits.accerr << ", " << c.running_ms << " ms/" << c.limits.reboot << " h";
    }
}

TEST_F(SchedulerTest, AGrantedRestartClosesInsteadOfRunningTheStep) {
    AddPlans();
    store::IniWriteInteger(ini, "base", "accerr", 3);
    store::IniWriteInteger(ini, "base", "reboot", 2);
    int requests = 0;
    bool grant = false;
    SchedulerHooks hooks;
    hooks.request_restart = [&] {
        ++requests;
        return grant;
    };
    Loop({1}, hooks);
    // The limits are read from the ini base section when the loop is built.
    EXPECT_EQ(automation->Limits().accerr, 3);
    EXPECT_EQ(automation->Limits().reboot, 2);
    state.AutoMode = true;
    state.ListStepDue = true;
    state.FailCount = 3;

    // FailCount 3 reaches accerr 3, so the loop asks first. The hook refuses, and the list step
    // runs as usual.
    TickUntilListSteps(1);  // refused: the loop goes on
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(host.close_requests, 0);
    ASSERT_EQ(list_steps.size(), 1u);

    // Granted this time: the loop asks the host to close instead of running the step, and keeps
    // the current plan.
    grant = true;
    state.ListStepDue = true;
    Tick(3);
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(host.close_requests, 1);
    EXPECT_EQ(list_steps.size(), 1u);
    EXPECT_EQ(state.CurrentPlanId, "1") << "kept for the restarted program";
    Tick(5);
    // While closing, further ticks neither ask again nor start a step.
    EXPECT_EQ(requests, 2) << "no step starts while closing";
}

TEST_F(SchedulerTest, RunningHoursAreCountedOnTheMonotonicClock) {
    AddPlans();
    store::IniWriteInteger(ini, "base", "reboot", 1);
    int requests = 0;
    SchedulerHooks hooks;
    hooks.request_restart = [&] {
        ++requests;
        return true;
    };
    Loop({1}, hooks);
    state.AutoMode = true;
    // Exactly one hour after the loop was built, 3,600,000 ms is not more than the limit. One more
    // millisecond is, so running time counts from the clock value at construction.
    milliseconds += 3'600'000;
    EXPECT_FALSE(automation->RestartCheck());
    milliseconds += 1;
    EXPECT_TRUE(automation->RestartCheck());
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(host.close_requests, 1);
}

// --- buttons ------------------------------------------------------------------------------------

TEST_F(SchedulerTest, StopClearsTheRunAndAbortsTheStep) {
    AddPlans();
    Loop({1});
    state.AutoMode = true;
    state.BusyFlag = true;
    state.StopFlag = false;
    state.CurrentPlanId = "1";
    state.FailCount = 4;
    // Stop switches the loop off, sets StopFlag, drops the current plan, clears the failure count
    // and logs the stop.
    automation->StopClicked();
    EXPECT_FALSE(state.AutoMode);
    EXPECT_TRUE(state.StopFlag);
    EXPECT_TRUE(state.CurrentPlanId.empty());
    EXPECT_EQ(state.FailCount, 0);
    EXPECT_TRUE(host.Wrote("执行：停止工作"));
    EXPECT_EQ(automation->Buttons(), (ButtonStates{true, false, true}));
}

TEST_F(SchedulerTest, ButtonsRefuseWhileAStepRuns) {
    AddPlans();
    Loop({1});
    // While a step runs, every button refuses with a message box. The three step buttons share one
    // text; Start has its own.
    state.BusyFlag = true;
    automation->CollectListClicked();
    automation->ProcessArticleClicked();
    automation->ProcessArticleClicked("7");
    automation->StartClicked();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"正在执行采集，请停止后使用本项！", "正在执行采集，请停止后使用本项！",
                                                       "正在执行采集，请停止后使用本项！",
                                                       "正在执行自动工作，请点击停止按钮结束自动工作！"}));
    EXPECT_TRUE(list_steps.empty());
    EXPECT_FALSE(state.AutoMode);
}

TEST_F(SchedulerTest, StartRunsTheListStepOfAPlanWithoutArticles) {
    // Plan 2 has no list rows, so Start runs its list step at once, inside StartClicked.
    AddPlans();
    Loop({2});
    automation->StartClicked();
    EXPECT_TRUE(state.AutoMode);
    EXPECT_EQ(list_steps, (std::vector<std::string>{"2"}));
    EXPECT_FALSE(state.BusyFlag);
    EXPECT_TRUE(state.StopFlag);
    EXPECT_EQ(automation->Buttons(), (ButtonStates{true, true, false}));

    // With the loop on, Start stops it and drops the current plan.
    automation->StartClicked();  // acts as the stop button
    EXPECT_FALSE(state.AutoMode);
    EXPECT_TRUE(state.CurrentPlanId.empty());
}

TEST_F(SchedulerTest, StartResumesThePlansArticlesAtTheNextTick) {
    AddPlans();
    // An unprocessed article for plan 2, marked by actionflag 0.
    db->Execute("insert into list (planid, title, link, actionflag) values (2, 't', 'http://127.0.0.1/a', 0)");
    int articles = 0;
    SchedulerHooks hooks;
    hooks.process_article = [&articles](StepContext&, const std::string&) { return ++articles > 0; };
    Loop({2}, hooks);
    state.CurrentPlanId = "2";
    state.ArticleInterval = 5;
    automation->StartClicked();
    // With an article waiting, Start runs no list step. The next tick runs the article even though
    // ArticleInterval is 5.
    EXPECT_TRUE(list_steps.empty());
    automation->SchedulerTick();
    EXPECT_EQ(articles, 1);
}

TEST_F(SchedulerTest, StartWithTheDayUsedUpSaysSo) {
    AddPlans();
    // dayaction 1 with plan2 already at 0 and stamped today means plan 2's day is used up.
    db->Execute("update plan set dayaction=1 where id=2");
    store::IniWriteInteger(ini, "planday", "plan2", 0);
    store::IniWriteString(ini, "planday", "plantime2", DateTimeText(kMonday9));
    Loop({1, 2});
    state.CurrentPlanId = "2";
    automation->StartClicked();
    EXPECT_TRUE(list_steps.empty());
    // Start unticks plan 2, moves to plan 1 without running a step, and says why.
    EXPECT_EQ(TickedPlans(automation->Tree()), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(state.CurrentPlanId, "1");
    EXPECT_TRUE(host.Wrote("\r\n状态：本方案今日执行数已经完成"));
}

TEST_F(SchedulerTest, TrayAutoRunTogglesTheLoopWithoutAStep) {
    AddPlans();
    Loop({1});
    // The toggle returns the new loop state and sets the buttons, but runs no step.
    EXPECT_TRUE(automation->AutoRunToggled());
    EXPECT_TRUE(state.AutoMode);
    EXPECT_EQ(automation->Buttons(), (ButtonStates{false, true, true}));
    EXPECT_TRUE(list_steps.empty());
    EXPECT_FALSE(automation->AutoRunToggled());
    EXPECT_EQ(automation->Buttons(), (ButtonStates{true, false, true}));
}

TEST_F(SchedulerTest, ManualListCollectionRunsOnceAndStops) {
    AddPlans();
    Loop({3});
    automation->CollectListClicked();
    // The list step runs once for the ticked plan, and the loop stays off.
    EXPECT_EQ(list_steps, (std::vector<std::string>{"3"}));
    EXPECT_FALSE(state.AutoMode);
    EXPECT_FALSE(state.BusyFlag);
    EXPECT_TRUE(host.Wrote("状态：运行已停止"));
}

// --- the occasional update check ----------------------------------------------------------------

TEST_F(SchedulerTest, OneListCollectionInTwentyChecksForUpdates) {
    AddPlans();
    struct Case {
        int draw;
        bool autoupdate;
        bool checked;
    };
    // Only a draw of 19 with autoupdate on leads to a check; a draw of 18, or autoupdate off, does
    // not.
    const Case cases[] = {{19, true, true}, {18, true, false}, {19, false, false}};
    for (const Case& c : cases) {
        std::vector<std::string> checks;
        SchedulerHooks hooks;
        hooks.update_draw = [&c] { return c.draw; };
        hooks.check_for_update = [&](int mode, const std::string& arguments) {
            // Records the mode, the arguments and whether the loop was on. The check sees the loop
            // off, and it is switched back on afterwards.
            checks.push_back(std::to_string(mode) + arguments + (state.AutoMode ? " on" : " off"));
            return true;
        };
        // The autoupdate value is bound as a parameter into the base table.
        db->Execute("update base set autoupdate=?", c.autoupdate);
        // Reset so that each case's StartClicked switches the loop on rather than off.
        state.AutoMode = false;
        state.CurrentPlanId.clear();
        Loop({1}, hooks);
        automation->StartClicked();
        EXPECT_TRUE(state.AutoMode) << "restored after the check";
        EXPECT_EQ(checks, c.checked ? std::vector<std::string>{"1/auto off"} : std::vector<std::string>{})
            << c.draw << " " << c.autoupdate;
    }
}

}  // namespace
}  // namespace gw::engine
