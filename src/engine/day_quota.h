#pragma once
// The daily run limit of a plan (dayaction), counted in section planday of the INI file: "plan"
// + id the runs still allowed today, "plantime" + id the moment of the last counted run.
#include <filesystem>
#include <string>

#include "rules/template.h"
#include "store/connection.h"

namespace gw::engine {

// True when the plan may run now. Counting (check_only off) uses up one run of the day; the first
// run of a day is counted by starting the day at dayaction - 1. A check never writes, so asking
// does not use up a run. An empty id gives false; a dayaction of 0 gives true. A stored date that
// cannot be read starts the day again.
bool ConsumeDayQuota(store::Connection& db, const std::filesystem::path& ini, const std::string& plan_id,
                     bool check_only, const rules::LocalTime& now);

}  // namespace gw::engine
