#include "store/plan_lease.h"

#include "store/connection.h"
#include "store/schema.h"
#include "store/upgrade.h"
#include "support/temp_folder.h"
#include "support/test_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <thread>
#include <vector>

namespace gw::store {
namespace {

// Two workers on one store, each with its own connection, as two processes have them; on gw.db
// and on PostgreSQL.
class PlanLeases : public ::testing::TestWithParam<gwtest::StoreDatabase> {
protected:
    void SetUp() override {
        GW_SKIP_WITHOUT_STORE_DATABASE(GetParam());
        store.emplace(GetParam(), folder.path());
        ASSERT_EQ(store->error(), "");
        a.emplace(store->Connect());
        b.emplace(store->Connect());
    }
    gwtest::TempFolder folder;
    std::optional<gwtest::TestStore> store;
    std::optional<Connection> a, b;
    static constexpr std::int64_t kNow = 1'000'000;
    static constexpr int kSeconds = 120;
};

INSTANTIATE_TEST_SUITE_P(Stores, PlanLeases,
                         ::testing::Values(gwtest::StoreDatabase::sqlite, gwtest::StoreDatabase::postgres),
                         gwtest::StoreDatabaseName);

TEST_P(PlanLeases, ALeaseIsRefusedToOthersUntilItLapsesOrIsReleased) {
    ASSERT_TRUE(TakePlanLease(*a, 7, "a", kNow, kSeconds));
    // The holder may take its own lease again; another may not, up to the last second of it.
    EXPECT_TRUE(TakePlanLease(*a, 7, "a", kNow + 1, kSeconds));
    EXPECT_FALSE(TakePlanLease(*b, 7, "b", kNow + kSeconds, kSeconds));
    EXPECT_EQ(PlanLeaseHolder(*b, 7, kNow + kSeconds), "a");
    // Other plans are free meanwhile.
    EXPECT_TRUE(TakePlanLease(*b, 8, "b", kNow, kSeconds));

    // Renewed, the lease runs on from the renewal.
    ASSERT_TRUE(RenewPlanLease(*a, 7, "a", kNow + 100, kSeconds));
    EXPECT_FALSE(TakePlanLease(*b, 7, "b", kNow + 200, kSeconds));

    // Lapsed: taken over, and the old holder can no longer renew it.
    EXPECT_TRUE(TakePlanLease(*b, 7, "b", kNow + 100 + kSeconds, kSeconds));
    EXPECT_FALSE(RenewPlanLease(*a, 7, "a", kNow + 100 + kSeconds, kSeconds));
    // A release by the old holder leaves the new holder's lease alone.
    ReleasePlanLease(*a, 7, "a", kNow + 101 + kSeconds);
    EXPECT_EQ(PlanLeaseHolder(*a, 7, kNow + 101 + kSeconds), "b");

    // Released: free at once.
    ReleasePlanLease(*b, 7, "b", kNow + 101 + kSeconds);
    EXPECT_TRUE(TakePlanLease(*a, 7, "a", kNow + 101 + kSeconds, kSeconds));
    EXPECT_FALSE(RenewPlanLease(*b, 7, "b", kNow + 101 + kSeconds, kSeconds));

    // A worker's end gives up all of its leases and no other.
    ReleaseHolderLeases(*b, "b");
    EXPECT_FALSE(PlanLeaseHolder(*a, 8, kNow).has_value());
    EXPECT_EQ(PlanLeaseHolder(*b, 7, kNow + 101 + kSeconds), "a");
    EXPECT_EQ(ClearPlanLeases(*b), 1);
    EXPECT_TRUE(TakePlanLease(*b, 7, "b", kNow + 101 + kSeconds, kSeconds));
}

TEST_P(PlanLeases, FreePlansComeInTheOrderOfTheirLastTurns) {
    for (const std::int64_t plan : {1, 2, 3}) ASSERT_TRUE(TakePlanLease(*a, plan, "a", kNow, kSeconds));
    ReleasePlanLease(*a, 2, "a", kNow + 10);
    ReleasePlanLease(*a, 1, "a", kNow + 20);
    const std::vector<std::int64_t> plans{1, 2, 3, 4, 5};
    struct Case {
        std::int64_t now;
        int rest;
        std::vector<std::int64_t> free;
    };
    const Case cases[] = {
        {kNow + 30, 0, {4, 5, 2, 1}},                 // never worked first, held 3 left out
        {kNow + 30, 15, {4, 5, 2}},                   // 1 still rests
        {kNow + kSeconds, 0, {3, 4, 5, 2, 1}},        // 3 lapsed: free, its turn never ended
        {kNow + 30, 0, {4, 5, 2, 1}},                 // the same question twice, the same answer
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FreePlansByLastTurn(*b, plans, c.now, c.rest), c.free) << c.now - kNow << " rest " << c.rest;
    }
}

TEST_P(PlanLeases, OfManyTakersAtOnceExactlyOneGetsEachPlan) {
    // Five workers, each with its own connection, race for the same free plans at once.
    constexpr int kTakers = 5;
    constexpr int kPlans = 40;
    std::vector<std::vector<std::int64_t>> won(kTakers);
    std::vector<std::thread> takers;
    takers.reserve(kTakers);
    for (int t = 0; t < kTakers; ++t) {
        takers.emplace_back([this, t, &won] {
            Connection db = store->Connect();
            for (std::int64_t plan = 1; plan <= kPlans; ++plan) {
                if (TakePlanLease(db, plan, "w" + std::to_string(t), kNow, kSeconds)) won[t].push_back(plan);
            }
        });
    }
    for (std::thread& taker : takers) taker.join();
    std::vector<std::int64_t> all;
    for (const auto& plans : won) all.insert(all.end(), plans.begin(), plans.end());
    std::sort(all.begin(), all.end());
    std::vector<std::int64_t> each(kPlans);
    std::iota(each.begin(), each.end(), 1);
    EXPECT_EQ(all, each);
}

// On PostgreSQL a lease row that another worker holds locked is passed over at once, not waited for.
TEST_P(PlanLeases, ALeaseRowLockedByAnotherWorkerIsSkippedNotAwaited) {
    if (GetParam() != gwtest::StoreDatabase::postgres) GTEST_SKIP() << "gw.db has one writer at a time";
    ASSERT_TRUE(TakePlanLease(*a, 7, "a", kNow, kSeconds));
    a->Begin(BeginMode::immediate);
    ASSERT_EQ(a->Execute("update plan_lease set expiry = 0 where planid = 7"), 1);
    // Lapsed as the other worker sees it, but still being written: skipped.
    EXPECT_FALSE(TakePlanLease(*b, 7, "b", kNow + kSeconds, kSeconds));
    EXPECT_TRUE(TakePlanLease(*b, 8, "b", kNow, kSeconds));
    a->Commit();
    EXPECT_TRUE(TakePlanLease(*b, 7, "b", kNow + 1, kSeconds));
}

TEST(LeaseSeconds, ComeFromTheIniWithADefaultAndAFloor) {
    gwtest::TempFolder folder;
    const auto ini = folder.path() / "Gleanwright.ini";
    struct Case {
        const char* text;
        int seconds;
    };
    for (const Case& c : {Case{"", 120}, Case{"[store]\nlease_seconds=5\n", 5}, Case{"[store]\nlease_seconds=0\n", 2},
                          Case{"[store]\nlease_seconds=soon\n", 120}}) {
        std::ofstream(ini, std::ios::trunc) << c.text;
        EXPECT_EQ(ReadLeaseSeconds(ini), c.seconds) << c.text;
    }
}

TEST(LeaseTable, AFileAtTheCurrentVersionWithoutItGainsItAtTheUpgrade) {
    gwtest::TempFolder folder;
    std::string error;
    ASSERT_TRUE(CreateDatabase(folder.path(), error)) << error;
    Connection(folder.path()).Execute("drop table plan_lease");
    ASSERT_TRUE(UpgradeSchema(folder.path(), {}).ok);
    {
        Connection db(folder.path());
        EXPECT_TRUE(TakePlanLease(db, 1, "a", 10, 5));
        // The table as its first form had it, without the end of the last turn.
        db.Execute("drop table plan_lease");
        db.Execute("create table plan_lease (planid integer primary key, holder text, expiry integer)");
    }
    ASSERT_TRUE(UpgradeSchema(folder.path(), {}).ok);
    Connection db(folder.path());
    EXPECT_TRUE(TakePlanLease(db, 1, "a", 10, 5));
    ReleasePlanLease(db, 1, "a", 12);
    EXPECT_EQ(FreePlansByLastTurn(db, {1, 2}, 12), (std::vector<std::int64_t>{2, 1}));
}

}  // namespace
}  // namespace gw::store
