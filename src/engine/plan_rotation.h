#pragma once
// Which ticked plan of the plan tree the automation loop works on next.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine_models.h"

namespace gw::engine {

// Round robin over the ticked plans in tree order, after the current one. A ticked plan that is
// also the selected node is taken first, once: the selection then moves to the top of the tree
// (0). A current plan that was unticked is followed by the ticked plan after its place in the
// tree. Nothing when no plan is ticked.
std::optional<std::int64_t> NextPlan(PlanTree& tree, const std::string& current_plan_id);

}  // namespace gw::engine
