/*
 * Keeps one row per plan in plan_lease, holding the lease holder, its expiry, and the end and
 * sequence number of the plan's last turn. A worker takes a plan with TakePlanLease, keeps it with
 * RenewPlanLease while working, and gives it up with ReleasePlanLease, which also stamps the turn
 * that FreePlansByLastTurn orders by. All times are LeaseClock seconds passed in by the caller.
 */
#include "store/plan_lease.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <unordered_map>

#include "store/ini_file.h"

namespace gw::store {

int ReadLeaseSeconds(const std::filesystem::path& ini) {
    // A stored value of 0 or 1 still gives a 2-second lease.
    return std::max(kMinimumLeaseSeconds, IniReadInteger(ini, kLeaseSection, kLeaseSecondsKey, kDefaultLeaseSeconds));
}

std::int64_t LeaseClock() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string LeaseHolderName() {
    char host[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the buffer keeps the zeroed last byte as a terminator if the name
    // is cut. On failure the host part is "localhost", giving e.g. "localhost:4242".
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return std::string(host[0] ? host : "localhost") + ":" + std::to_string(::getpid());
}

bool TakePlanLease(Connection& db, std::int64_t plan_id, const std::string& holder, std::int64_t now, int seconds) {
    if (db.Kind() == DatabaseKind::postgres) {
        // The row locked for the taking: a row another worker is writing at this moment is skipped
        // rather than waited for, and the plan counts as taken by it. A plan without a row gets
        // one; `not exists` reads the committed rows only, so a locked row is not waited for there.
        if (db.Execute("update plan_lease set holder = ?, expiry = ? where planid = (select planid from plan_lease "
                       "where planid = ? and (holder = ? or expiry <= ?) for update skip locked)",
                       holder, now + seconds, plan_id, holder, now) == 1) {
            return true;
        }
        // Reached when no row was updated. It inserts only for a plan without any row, and a
        // conflict with a concurrent insert changes nothing; both cases give 0 and so false.
        return db.Execute("insert into plan_lease (planid, holder, expiry) "
                          "select cast(? as bigint), cast(? as text), cast(? as bigint) "
                          "where not exists (select 1 from plan_lease where planid = ?) on conflict (planid) do nothing",
                          plan_id, holder, now + seconds, plan_id) == 1;
    }
    // One statement: the row is written only when the lease is free, lapsed or the holder's own,
    // and the count of changed rows says which it was.
    return db.Execute("insert into plan_lease (planid, holder, expiry) values (?1, ?2, ?3) "
                      "on conflict (planid) do update set holder = excluded.holder, expiry = excluded.expiry "
                      "where plan_lease.holder = excluded.holder or plan_lease.expiry <= ?4",
                      plan_id, holder, now + seconds, now) == 1;
}

bool RenewPlanLease(Connection& db, std::int64_t plan_id, const std::string& holder, std::int64_t now, int seconds) {
    // Matches on the holder alone, so a lapsed lease that no one has taken yet is still renewed.
    return db.Execute("update plan_lease set expiry = ? where planid = ? and holder = ?", now + seconds, plan_id,
                      holder) == 1;
}

void ReleasePlanLease(Connection& db, std::int64_t plan_id, const std::string& holder, std::int64_t now) {
    // turnseq becomes one past the largest in the table, e.g. 6 when 5 is the highest, so the plan
    // just released sorts last. A call by another holder changes no row.
    db.Execute("update plan_lease set holder = '', expiry = 0, turnend = ?, "
               "turnseq = (select coalesce(max(turnseq), 0) + 1 from plan_lease) where planid = ? and holder = ?",
               now, plan_id, holder);
}

void ReleaseHolderLeases(Connection& db, const std::string& holder) {
    // Leaves turnend and turnseq as they were, so these plans keep their place in the turn order.
    db.Execute("update plan_lease set holder = '', expiry = 0 where holder = ?", holder);
}

int ClearPlanLeases(Connection& db) {
    return db.Execute("update plan_lease set holder = '', expiry = 0 where holder <> ''");
}

std::vector<std::int64_t> FreePlansByLastTurn(Connection& db, const std::vector<std::int64_t>& plans,
                                              std::int64_t now, int rest) {
    struct Lease {
        bool held = false;
        std::int64_t turnend = 0;
        std::int64_t turnseq = 0;
    };
    std::unordered_map<std::int64_t, Lease> leases;
    Rows query = db.Query("select planid, expiry > ?, turnend, turnseq from plan_lease", now);
    while (query.Next()) {
        leases[query.Int64(0)] =
            Lease{query.Int(1) != 0, query.Int64(2), query.Int64(3)};
    }
    std::vector<std::int64_t> free;
    for (const std::int64_t plan : plans) {
        const auto lease = leases.find(plan);
        // For example, turnend 100 and rest 30 leave the plan waiting at now 129 and free at now
        // 130. A plan without a row is free at once.
        if (lease == leases.end() || (!lease->second.held && lease->second.turnend + rest <= now)) free.push_back(plan);
    }
    // Plans without a row sort as 0, and the stable sort keeps the given order among equal
    // sequence numbers.
    std::stable_sort(free.begin(), free.end(), [&leases](std::int64_t a, std::int64_t b) {
        const auto turn = [&leases](std::int64_t plan) {
            const auto lease = leases.find(plan);
            return lease == leases.end() ? std::int64_t{0} : lease->second.turnseq;
        };
        return turn(a) < turn(b);
    });
    return free;
}

std::optional<std::string> PlanLeaseHolder(Connection& db, std::int64_t plan_id, std::int64_t now) {
    // A released lease (empty holder, expiry 0) or a lapsed one finds no row here and gives
    // nothing.
    Rows query = db.Query("select holder from plan_lease where planid = ? and expiry > ?", plan_id, now);
    if (!query.Next()) return std::nullopt;
    return query.Text(0);
}

}  // namespace gw::store
