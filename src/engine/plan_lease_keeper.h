#pragma once
// The lease of the plan a worker works on, when several workers share one store: taken before
// the plan's list step, renewed while the plan is worked, released at the end of its turn. Only
// the holder runs a plan's list step or processes its articles.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/connection.h"

namespace gw::engine {

class PlanLeaseKeeper {
public:
    // seconds: how long a lease lasts without renewal; clock: seconds since the epoch. The store's
    // errors are thrown as they come (StoreError).
    PlanLeaseKeeper(store::Connection& db, std::string holder, int seconds,
                    std::function<std::int64_t()> clock = nullptr);

    // Takes the plan's lease, giving up a lease held on another plan first; true when held now.
    bool Take(std::int64_t plan_id);
    // Holds the plan's lease now: renews it when it is the plan held, otherwise takes it.
    bool Hold(std::int64_t plan_id);
    // Renews the held lease once a third of its time has gone by (called every second). False
    // when the lease was lost: it lapsed and another worker took the plan.
    bool KeepAlive();
    // Gives up the held lease, if any.
    void Release();
    // Gives up every lease of this holder (at the worker's end).
    void ReleaseAll();
    // Of the plans, those free now and rested, the one whose last turn ended longest ago first.
    std::vector<std::int64_t> FreePlans(const std::vector<std::int64_t>& plans, int rest_seconds);

    std::optional<std::int64_t> plan() const { return plan_; }
    const std::string& holder() const { return holder_; }
    int seconds() const { return seconds_; }
    // The keeper's clock now, seconds since the epoch.
    std::int64_t now() const { return clock_(); }

private:
    bool Renew();

    store::Connection& db_;
    std::string holder_;
    int seconds_;
    std::function<std::int64_t()> clock_;
    std::optional<std::int64_t> plan_;
    std::int64_t renewed_at_ = 0;
};

}  // namespace gw::engine
