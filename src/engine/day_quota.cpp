/*
 * Tells whether a plan may run now under its daily limit, and when counting, records the runs left
 * today and the time of the run in the INI file.
 */
#include "engine/day_quota.h"

#include "engine/scheduler_clock.h"
#include "rules/text.h"
#include "store/ini_file.h"
#include "store/loaders.h"

namespace gw::engine {

bool ConsumeDayQuota(store::Connection& db, const std::filesystem::path& ini, const std::string& plan_id,
                     bool check_only, const rules::LocalTime& now) {
    const std::string id = rules::TrimBlanks(plan_id);
    if (id.empty()) return false;
    const store::PlanRecord plan = store::LoadPlan(db, store::ParseId(id));
    // A dayaction of 0 means no limit, and nothing is written.
    if (plan.dayaction == 0) return true;

    const std::string count_key = "plan" + id;
    const std::string time_key = "plantime" + id;
    // Always returns true; only a counting call writes the remaining runs and the time.
    auto count_run = [&](int remaining) {
        if (check_only) return true;
        store::IniWriteInteger(ini, "planday", count_key, remaining);
        store::IniWriteDateTime(ini, "planday", time_key, DateTimeText(now));
        return true;
    };
    auto start_day = [&] { return count_run(plan.dayaction - 1); };

    const int remaining = store::IniReadInteger(ini, "planday", count_key, -1);
    // The default of -1 means no count has been stored yet.
    if (remaining < 0) return start_day();
    const std::string stamp = store::IniReadDateTime(ini, "planday", time_key);
    if (stamp.empty()) return start_day();
    // The stamp is from today when its first ten characters equal DateText(now). With dayaction 3,
    // successive counted runs store 2, 1 and 0, and a fourth run that day gets false.
    const bool today = stamp.substr(0, 10) == DateText(now);
    if (!today) return start_day();
    if (remaining > 0) return count_run(remaining - 1);
    // No runs are left today: false, and nothing is written.
    return false;
}

}  // namespace gw::engine
