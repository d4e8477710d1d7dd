#pragma once
// Leases on plans, so that several workers share one store and a plan is worked by at most one
// of them at a time. A lease names its holder and lapses at its expiry (seconds since the
// epoch): the plans of a worker that died are taken over once their leases run out.
// Every routine writes with single statements, so two connections never see half a lease; on
// PostgreSQL a lease is taken through a row lock that other workers skip (for update skip locked).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/connection.h"

namespace gw::store {

// Gleanwright.ini, section [store]: lease_seconds, how long a lease lasts without renewal.
inline constexpr const char* kLeaseSection = "store";
inline constexpr const char* kLeaseSecondsKey = "lease_seconds";
inline constexpr int kDefaultLeaseSeconds = 120;
inline constexpr int kMinimumLeaseSeconds = 2;

// lease_seconds of the INI; the default when missing or unreadable, never below the minimum.
int ReadLeaseSeconds(const std::filesystem::path& ini);

// Seconds since the epoch, the clock of the expiries.
std::int64_t LeaseClock();

// This process's name as a holder: host name and process id, unique among live workers.
std::string LeaseHolderName();

// Takes the plan's lease when it is free, lapsed (expiry at or before now) or already the
// holder's; the lease then runs until now + seconds. True when the holder has it now.
bool TakePlanLease(Connection& db, std::int64_t plan_id, const std::string& holder, std::int64_t now, int seconds);

// Extends the holder's lease to now + seconds. False when the holder no longer has it (released,
// or lapsed and taken by another holder): the plan must not be worked any further.
bool RenewPlanLease(Connection& db, std::int64_t plan_id, const std::string& holder, std::int64_t now, int seconds);

// Gives the plan's lease up at the end of its turn (now); a lease of another holder is left alone.
void ReleasePlanLease(Connection& db, std::int64_t plan_id, const std::string& holder, std::int64_t now);

// Gives up every lease of the holder (a worker that ends).
void ReleaseHolderLeases(Connection& db, const std::string& holder);

// Frees every lease: only for a start under the folder's single-instance lock, when no holder
// of an earlier run can be alive. Returns the number freed.
int ClearPlanLeases(Connection& db);

// Of the plans, those free at now (no lease, or a lapsed one) whose last turn ended at least
// rest seconds ago (the pause between plans, as one worker alone would keep it), the plan whose
// last turn ended longest ago first; plans never worked come first, in the order given. So the
// workers share one turn order and no plan is worked twice while another waits for its turn.
std::vector<std::int64_t> FreePlansByLastTurn(Connection& db, const std::vector<std::int64_t>& plans,
                                              std::int64_t now, int rest = 0);

// The holder of the plan's lease that has not lapsed at now, if any.
std::optional<std::string> PlanLeaseHolder(Connection& db, std::int64_t plan_id, std::int64_t now);

}  // namespace gw::store
