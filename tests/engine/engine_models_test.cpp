// The plan tree and the work query the windows show.
#include "engine/engine_models.h"

#include <gtest/gtest.h>

#include "store/schema.h"
#include "support/temp_folder.h"

namespace gw::engine {
namespace {

TEST(EngineModelsTest, PlanTreeHasGroupsInIdOrderPlansByNameAndKeepsTicks) {
    gwtest::TempFolder folder;
    std::string error;
    ASSERT_TRUE(store::CreateDatabase(folder.path(), error)) << error;
    store::Connection db(folder.path());
    db.Execute("insert into glist (g_id, g_name, g_type) values (5, ?, 'plan'), (6, ?, 'plan'), (7, ?, 'plan')", "甲组",
               "乙组", "空组");
    // Ids order the groups: 甲组 (5) comes first although 乙组 sorts before it by name.
    db.Execute("insert into plan (id, name, g_id) values (1, 'b', 5), (2, 'a', 5), (3, 'c', 6)");
    // Plans without a group of plans stay out: a deleted group, none, a group of rules.
    db.Execute("insert into glist (g_id, g_name, g_type) values (8, ?, 'cj')", "采集组");
    db.Execute("insert into plan (id, name, g_id) values (4, 'd', 9), (5, 'e', null), (6, 'f', 0), (7, 'g', 8)");
    PlanTree tree = LoadPlanTree(db);
    ASSERT_EQ(tree.groups.size(), 2u);
    std::string shape;
    for (const auto& group : tree.groups) {
        shape += group.name + ":";
        for (const auto& plan : group.plans) shape += plan.name + std::to_string(plan.id) + " ";
    }
    EXPECT_EQ(shape, "甲组:a2 b1 乙组:c3 ");
    EXPECT_TRUE(TickPlan(tree, 3, true));
    EXPECT_TRUE(TickPlan(tree, 2, true));
    EXPECT_FALSE(TickPlan(tree, 9, true));
    EXPECT_FALSE(TickPlan(tree, 4, true));
    EXPECT_EQ(TickedPlans(tree), (std::vector<std::int64_t>{2, 3}));
}

TEST(EngineModelsTest, WorkQueryHoldsThePlansUnprocessedArticlesInIdOrder) {
    gwtest::TempFolder folder;
    std::string error;
    ASSERT_TRUE(store::CreateDatabase(folder.path(), error)) << error;
    store::Connection db(folder.path());
    db.Execute("insert into list (id, planid, title, actionflag) values (4, 1, 'd', 0), (2, 1, 'b', 0), "
               "(3, 1, 'c', 1), (1, 2, 'a', 0)");
    std::string ids;
    for (const WorkRow& row : LoadWorkQuery(db, 1)) ids += std::to_string(row.id) + row.title + " ";
    EXPECT_EQ(ids, "2b 4d ");
}

}  // namespace
}  // namespace gw::engine
