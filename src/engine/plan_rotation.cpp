/*
 * Picks the next ticked plan in one walk over the groups in tree order: a ticked selected plan
 * wins at once, otherwise it is the ticked plan after the current one, wrapping around to the
 * first.
 */
#include "engine/plan_rotation.h"

#include <algorithm>
#include <vector>

#include "rules/text.h"
#include "store/loaders.h"

namespace gw::engine {

std::optional<std::int64_t> NextPlan(PlanTree& tree, const std::string& current_plan_id) {
    const store::RecordId current = store::ParseId(rules::TrimBlanks(current_plan_id));
    std::vector<std::int64_t> ticked;
    std::optional<std::size_t> unticked_current_at;  // ticked plans before the unticked current one
    for (const PlanGroup& group : tree.groups) {
        for (const PlanNode& plan : group.plans) {
            // A selected plan that is not ticked is passed over; clearing the selection makes this
            // choice happen once.
            if (plan.ticked && tree.selected != 0 && plan.id == tree.selected) {
                tree.selected = 0;
                return plan.id;
            }
            if (plan.ticked) {
                ticked.push_back(plan.id);
            } else if (current && plan.id == *current) {
                // The count of ticked plans seen so far is the index of the first ticked plan
                // after the unticked current one.
                unticked_current_at = ticked.size();
            }
        }
    }
    if (ticked.empty()) return std::nullopt;
    if (ticked.size() > 1 && current) {
        const auto at = std::find(ticked.begin(), ticked.end(), *current);
        // Example: with ticked [4,7,9], current 7 gives 9 and current 9 wraps to 4.
        if (at != ticked.end()) return std::next(at) == ticked.end() ? ticked.front() : *std::next(at);
        // When the unticked current plan lies after every ticked plan, the index equals the size
        // and the first ticked plan is used.
        if (unticked_current_at && *unticked_current_at < ticked.size()) return ticked[*unticked_current_at];
    }
    return ticked.front();
}

}  // namespace gw::engine
