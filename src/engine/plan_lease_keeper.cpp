/*
 * Keeps at most one plan lease in the store for this holder. Take and Hold acquire or renew it,
 * KeepAlive renews it only when enough time has passed, and Release or ReleaseAll give it up.
 * plan_ and renewed_at_ are the state these calls share, and every time they use comes from the
 * injected clock, which falls back to store::LeaseClock.
 */
#include "engine/plan_lease_keeper.h"

#include "store/plan_lease.h"

namespace gw::engine {

PlanLeaseKeeper::PlanLeaseKeeper(store::Connection& db, std::string holder, int seconds,
                                 std::function<std::int64_t()> clock)
    : db_(db),
      holder_(std::move(holder)),
      seconds_(seconds),
      clock_(clock ? std::move(clock) : std::function<std::int64_t()>(&store::LeaseClock)) {}

bool PlanLeaseKeeper::Take(std::int64_t plan_id) {
    // Releasing a lease on a different plan first is what keeps this keeper down to a single
    // lease.
    if (plan_ && *plan_ != plan_id) Release();
    const std::int64_t now = clock_();
    if (!store::TakePlanLease(db_, plan_id, holder_, now, seconds_)) return false;
    plan_ = plan_id;
    renewed_at_ = now;
    return true;
}

bool PlanLeaseKeeper::Hold(std::int64_t plan_id) {
    if (plan_ && *plan_ == plan_id) return Renew();
    return Take(plan_id);
}

bool PlanLeaseKeeper::KeepAlive() {
    if (!plan_) return true;
    // Integer division sets the threshold: with seconds 30, a renewal happens from 10 seconds on,
    // and with seconds below 3 the threshold is 0, so every call renews.
    if (clock_() - renewed_at_ < seconds_ / 3) return true;
    return Renew();
}

bool PlanLeaseKeeper::Renew() {
    if (!plan_) return false;
    const std::int64_t now = clock_();
    if (!store::RenewPlanLease(db_, *plan_, holder_, now, seconds_)) {
        // A refused renewal means the lease is gone; forgetting the plan makes the next Hold take
        // it afresh.
        plan_.reset();
        return false;
    }
    renewed_at_ = now;
    return true;
}

void PlanLeaseKeeper::Release() {
    if (!plan_) return;
    const std::int64_t plan = *plan_;
    // plan_ is cleared before the store call, so the keeper holds nothing even if the release
    // throws.
    plan_.reset();
    store::ReleasePlanLease(db_, plan, holder_, clock_());
}

std::vector<std::int64_t> PlanLeaseKeeper::FreePlans(const std::vector<std::int64_t>& plans, int rest_seconds) {
    return store::FreePlansByLastTurn(db_, plans, clock_(), rest_seconds);
}

void PlanLeaseKeeper::ReleaseAll() {
    plan_.reset();
    store::ReleaseHolderLeases(db_, holder_);
}

}  // namespace gw::engine
