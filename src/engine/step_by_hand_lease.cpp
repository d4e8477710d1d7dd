/*
 * Takes the plan's lease through the keeper; failing that, asks the store for the holder at the
 * keeper's current time and builds the refusal line, naming the holder when known.
 */
#include "engine/step_by_hand_lease.h"

#include "store/plan_lease.h"

namespace gw::engine {

std::optional<std::string> HoldLeaseForStepByHand(PlanLeaseKeeper& leases, store::Connection& db,
                                                  std::int64_t plan_id) {
    if (leases.Hold(plan_id)) return std::nullopt;
    const std::optional<std::string> holder = store::PlanLeaseHolder(db, plan_id, leases.now());
    return "plan " + std::to_string(plan_id) + " is worked by another worker" +
           (holder ? " (" + *holder + ")" : std::string()) + "; the step by hand is not run";
}

}  // namespace gw::engine
