#pragma once
// The models the windows show of the engine: the plan tree with its ticks, and the work query
// (the current plan's unprocessed articles).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/connection.h"

namespace gw::engine {

struct PlanNode {
    std::int64_t id = 0;
    std::string name;
    bool ticked = false;
};

struct PlanGroup {
    std::int64_t id = 0;
    std::string name;
    bool ticked = false;
    std::vector<PlanNode> plans;  // by name
};

// Groups that hold plans, each with its plans ordered by name. A plan without a group of plans
// (its group deleted, or none) is not in the tree until the plan editor takes it into one. The
// current plan is the one the engine works on.
struct PlanTree {
    std::vector<PlanGroup> groups;
    std::int64_t selected = 0;
    std::string current;
};

PlanTree LoadPlanTree(store::Connection& db);
// Ticks or unticks a plan (and leaves the others alone); false when the tree has no such plan.
bool TickPlan(PlanTree& tree, std::int64_t plan_id, bool ticked);
// The ids of the ticked plans in tree order.
std::vector<std::int64_t> TickedPlans(const PlanTree& tree);

// The plan's unprocessed articles, in id order; with a limit, only the first ones (the work query
// of a plan can hold many thousands of rows).
struct WorkRow {
    std::int64_t id = 0;
    std::string title;
    bool postflag = false;
    bool chkflag = false;
    bool errflag = false;
    bool actionflag = false;
    std::string link;
    int tries = 0;          // failed attempts of a passing failure of the target site
    std::string retrytime;  // not taken before this time; empty: at once
};
// due_only leaves out the articles that wait for a later attempt.
std::vector<WorkRow> LoadWorkQuery(store::Connection& db, std::int64_t plan_id, std::size_t limit = 0,
                                   bool due_only = false);

}  // namespace gw::engine
