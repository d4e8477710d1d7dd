/*
 * Reads the plan tree and a plan's work query from the store, and keeps the ticks only in memory
 * on the tree. LoadPlanTree builds the groups from one joined query ordered by group and plan
 * name. TickPlan and TickedPlans walk the groups in that same order. LoadWorkQuery maps
 * unprocessed rows of table list into WorkRow values.
 */
#include "engine/engine_models.h"

#include <map>

#include "store/item_groups.h"

namespace gw::engine {

PlanTree LoadPlanTree(store::Connection& db) {
    PlanTree tree;
    std::map<std::int64_t, std::size_t> index;
    auto query = db.Query(
        "select p.id, p.name, p.g_id, coalesce(g.g_name, '') from plan p join glist g on g.g_id = p.g_id and g.g_type = ? "
        "order by p.g_id, p.name collate nocase",
        store::InfoOf(store::ItemKind::plan).group_kind);
    while (query.Next()) {
        const std::int64_t group_id = query.Int64(2);
        // index maps a group id to its position in tree.groups. The first row of a group creates
        // it unticked, and later rows find it again. Because the query is ordered by g_id, groups
        // appear in g_id order.
        auto [it, added] = index.emplace(group_id, tree.groups.size());
        if (added) tree.groups.push_back(PlanGroup{group_id, query.Text(3), false, {}});
        // Within a group, plans arrive in name order, with case ignored for ASCII letters.
        tree.groups[it->second].plans.push_back(
            PlanNode{query.Int64(0), query.Text(1), false});
    }
    return tree;
}

bool TickPlan(PlanTree& tree, std::int64_t plan_id, bool ticked) {
    for (auto& group : tree.groups)
        for (auto& plan : group.plans)
            if (plan.id == plan_id) {
                plan.ticked = ticked;
                // Only the first plan with that id is changed.
                return true;
            }
    return false;
}

std::vector<std::int64_t> TickedPlans(const PlanTree& tree) {
    std::vector<std::int64_t> ids;
    for (const auto& group : tree.groups)
        for (const auto& plan : group.plans)
            if (plan.ticked) ids.push_back(plan.id);
    return ids;
}

std::vector<WorkRow> LoadWorkQuery(store::Connection& db, std::int64_t plan_id, std::size_t limit, bool due_only) {
    std::vector<WorkRow> rows;
    // SQLite reads a negative LIMIT as no limit. An empty or NULL retrytime sorts before now().
    auto query = db.Query(
        "select id, title, postflag, chkflag, errflag, actionflag, link, tries, retrytime from list where actionflag=0 "
        "and planid=? and (? = 0 or ifnull(retrytime, '') <= now()) order by id limit ?",
        plan_id, due_only, limit == 0 ? std::int64_t{-1} : static_cast<std::int64_t>(limit));
    while (query.Next()) {
        WorkRow row;
        row.id = query.Int64(0);
        row.title = query.Text(1);
        row.postflag = query.Int(2) != 0;
        row.chkflag = query.Int(3) != 0;
        row.errflag = query.Int(4) != 0;
        row.actionflag = query.Int(5) != 0;
        row.link = query.Text(6);
        row.tries = query.Int(7);
        row.retrytime = query.Text(8);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace gw::engine
