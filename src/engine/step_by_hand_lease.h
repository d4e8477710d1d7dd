#pragma once
// A step by hand on a shared store works its plan only under the plan's lease, as a worker does:
// otherwise a worker of another machine that holds the plan could collect or publish the same
// articles at the same time.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/plan_lease_keeper.h"

namespace gw::engine {

// Holds the plan's lease for a step by hand. Empty when held now; otherwise the line that says
// why the step is not run (the plan's lease is another holder's).
std::optional<std::string> HoldLeaseForStepByHand(PlanLeaseKeeper& leases, store::Connection& db,
                                                  std::int64_t plan_id);

}  // namespace gw::engine
