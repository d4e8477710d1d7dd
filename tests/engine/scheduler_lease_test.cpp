// Several loops on one store: a plan is worked only under its lease, plans leased to another
// worker are skipped, and the plans of a worker that stopped are taken over once their leases
// lapse. Each worker has its own connection, flags and lease clock, as a worker process has.
#include "engine/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/plan_lease_keeper.h"
#include "store/ini_file.h"
#include "store/loaders.h"
#include "store/plan_lease.h"
#include "store/schema.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace gw::engine {
namespace {

constexpr int kLeaseSeconds = 30;

// One worker: its own connection, state and loop. Its article step never runs out of articles
// unless told, so the worker keeps its plan until it stops or loses the lease.
struct Worker {
    Worker(const std::filesystem::path& folder, const std::string& name, std::int64_t& clock)
        : db(folder), settings(), ctx(host, state, db, settings), leases(db, name, kLeaseSeconds, [&clock] {
              return clock;
          }) {
        settings.delaytime = 0;
        settings.readtimeout = 60;
        SchedulerHooks hooks;
        hooks.collect_list = [this](StepContext& c) {
            list_steps.push_back(c.state.CurrentPlanId);
            return true;
        };
        hooks.process_article = [this](StepContext& c, const std::string&) {
            articles.push_back(c.state.CurrentPlanId);
            if (articles_per_turn > 0 && ++in_turn >= articles_per_turn) {
                in_turn = 0;
                c.state.ListStepDue = true;
            }
            return true;
        };
        hooks.update_draw = [] { return 0; };
        loop = std::make_unique<Automation>(ctx, settings, store::IniPath(folder), std::move(hooks));
        loop->UseLeases(&leases);
        loop->Tree() = LoadPlanTree(db);
        for (const std::int64_t id : {1, 2, 3}) TickPlan(loop->Tree(), id, true);
        state.AutoMode = true;
        state.ListStepDue = true;
        state.ArticleInterval = 0;
    }

    store::Connection db;
    store::Settings settings;
    EngineState state;
    gwtest::RecordingHost host;
    StepContext ctx;
    PlanLeaseKeeper leases;
    std::unique_ptr<Automation> loop;
    std::vector<std::string> list_steps;
    std::vector<std::string> articles;
    int articles_per_turn = 0;  // 0: the plan never runs out of articles
    int in_turn = 0;
};

class SchedulerLeases : public ::testing::Test {
protected:
    SchedulerLeases() {
        std::string error;
        EXPECT_TRUE(store::CreateDatabase(folder.path(), error)) << error;
        store::Connection db(folder.path());
        db.Execute("insert into glist (g_id, g_name, g_type) values (1, 'g', 'plan')");
        db.Execute("insert into plan (id, name, g_id, plandelay) values (1, 'A', 1, 0), (2, 'B', 1, 0), (3, 'C', 1, 0)");
    }

    std::string Holder(std::int64_t plan) {
        store::Connection db(folder.path());
        return store::PlanLeaseHolder(db, plan, clock).value_or("");
    }

    gwtest::TempFolder folder;
    std::int64_t clock = 1'000'000;
};

TEST_F(SchedulerLeases, APlanLeasedToAnotherWorkerIsSkippedUntilItsLeaseLapses) {
    Worker a(folder.path(), "a", clock);
    Worker b(folder.path(), "b", clock);
    // a takes plan 1 and keeps working it, renewing its lease as the seconds pass.
    for (int i = 0; i < 3; ++i) a.loop->SchedulerTick();
    ASSERT_EQ(a.list_steps, std::vector<std::string>{"1"});
    ASSERT_FALSE(a.articles.empty());
    EXPECT_EQ(Holder(1), "a");

    // b works the other plans in turn, never plan 1, however long a holds it.
    b.articles_per_turn = 1;
    for (int i = 0; i < 12; ++i) {
        clock += 5;
        a.loop->SchedulerTick();
        b.loop->SchedulerTick();
    }
    EXPECT_GE(b.list_steps.size(), 3U);
    for (const std::string& plan : b.list_steps) EXPECT_NE(plan, "1");
    for (const std::string& plan : b.articles) EXPECT_NE(plan, "1");
    EXPECT_EQ(Holder(1), "a");
    for (const std::string& plan : a.articles) EXPECT_EQ(plan, "1");

    // a dies without a word: its lease lapses after the lease time, and b takes plan 1 over.
    const std::size_t before = b.list_steps.size();
    clock += kLeaseSeconds;
    for (int i = 0; i < 6; ++i) b.loop->SchedulerTick();
    const std::vector<std::string> later(b.list_steps.begin() + static_cast<long>(before), b.list_steps.end());
    EXPECT_NE(std::find(later.begin(), later.end(), "1"), later.end()) << ::testing::PrintToString(b.list_steps);
}

// The buttons 采集目录 and 处理文章 work a plan only under its lease too: while another worker
// holds it they say so and do nothing; once it is free they run and give the lease up after.
TEST_F(SchedulerLeases, AStepByHandRunsOnlyUnderThePlansLease) {
    Worker a(folder.path(), "a", clock);
    Worker b(folder.path(), "b", clock);
    ASSERT_TRUE(a.leases.Take(1));
    b.state.AutoMode = false;
    for (const std::int64_t id : {2, 3}) TickPlan(b.loop->Tree(), id, false);
    const auto by_hand = [&b] {
        b.state.CurrentPlanId = "1";
        b.loop->CollectListClicked();
        b.state.CurrentPlanId = "1";
        b.loop->ProcessArticleClicked();
    };
    by_hand();
    EXPECT_TRUE(b.list_steps.empty());
    EXPECT_TRUE(b.articles.empty());
    const auto refusals = std::count_if(b.host.lines.begin(), b.host.lines.end(), [](const auto& line) {
        return line.text.find("plan 1 is worked by another worker (a); the step by hand is not run") !=
               std::string::npos;
    });
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(Holder(1), "a");

    a.leases.Release();
    by_hand();
    EXPECT_EQ(b.list_steps, std::vector<std::string>{"1"});
    EXPECT_EQ(b.articles, std::vector<std::string>{"1"});
    EXPECT_EQ(Holder(1), "");
}

TEST_F(SchedulerLeases, WorkersShareOneTurnOrderSoNoPlanGoesTwiceBeforeTheOthers) {
    Worker a(folder.path(), "a", clock);
    Worker b(folder.path(), "b", clock);
    a.articles_per_turn = b.articles_per_turn = 1;
    std::vector<std::string> turns;
    for (int i = 0; i < 24; ++i) {
        ++clock;
        for (Worker* w : {&a, &b}) {
            const std::size_t before = w->list_steps.size();
            w->loop->SchedulerTick();
            if (w->list_steps.size() > before) turns.push_back(w->list_steps.back());
        }
    }
    // Every run of three turns in a row holds the three plans: each waits for the others.
    ASSERT_GE(turns.size(), 6U);
    for (std::size_t i = 0; i + 3 <= turns.size(); i += 3) {
        std::vector<std::string> round(turns.begin() + static_cast<long>(i), turns.begin() + static_cast<long>(i) + 3);
        std::sort(round.begin(), round.end());
        EXPECT_EQ(round, (std::vector<std::string>{"1", "2", "3"})) << ::testing::PrintToString(turns);
    }
    EXPECT_FALSE(a.list_steps.empty());
    EXPECT_FALSE(b.list_steps.empty());
}

TEST_F(SchedulerLeases, AWorkerThatLostItsLeaseProcessesNoFurtherArticleOfThePlan) {
    Worker a(folder.path(), "a", clock);
    for (int i = 0; i < 3; ++i) a.loop->SchedulerTick();
    ASSERT_EQ(Holder(1), "a");
    const std::size_t articles = a.articles.size();
    // a stalled beyond its lease and another worker took the plan.
    clock += kLeaseSeconds + 1;
    {
        store::Connection other(folder.path());
        ASSERT_TRUE(store::TakePlanLease(other, 1, "other", clock, kLeaseSeconds));
    }
    for (int i = 0; i < 6; ++i) a.loop->SchedulerTick();
    for (std::size_t i = articles; i < a.articles.size(); ++i) EXPECT_NE(a.articles[i], "1");
    EXPECT_EQ(Holder(1), "other");
    EXPECT_NE(std::find(a.list_steps.begin(), a.list_steps.end(), "2"), a.list_steps.end());
}

TEST_F(SchedulerLeases, TheEndOfAPlansTurnReleasesItsLease) {
    Worker a(folder.path(), "a", clock);
    a.articles_per_turn = 2;
    for (int i = 0; i < 2; ++i) a.loop->SchedulerTick();
    ASSERT_EQ(Holder(1), "a");
    a.loop->SchedulerTick();  // the second article ends the turn
    EXPECT_EQ(Holder(1), "");
    EXPECT_EQ(a.leases.plan(), std::nullopt);
    // Every plan is leased elsewhere: the worker waits and leases nothing.
    {
        store::Connection other(folder.path());
        for (const std::int64_t plan : {1, 2, 3}) ASSERT_TRUE(store::TakePlanLease(other, plan, "other", clock, 60));
    }
    const std::size_t steps = a.list_steps.size();
    for (int i = 0; i < 4; ++i) a.loop->SchedulerTick();
    EXPECT_EQ(a.list_steps.size(), steps);
    const auto& lines = a.host.lines;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.text == "\r\nevery ticked plan is worked by another worker or rests; waiting";
    }));
}

}  // namespace
}  // namespace gw::engine
