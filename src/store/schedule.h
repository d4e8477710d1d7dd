#pragma once
// The time window of a plan: plan.autotime, one block "autotime" holding
// start ";" end ";" and "," followed by each selected weekday number and ",".
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace gw::store {

struct PlanSchedule {
    std::string start;  // "hh:nn", as stored
    std::string end;    // "hh:nn", as stored
    std::array<bool, 7> weekdays{};  // [0] Sunday (day 1) to [6] Saturday (day 7)

    bool operator==(const PlanSchedule&) const = default;
};

// A block value; nothing when it does not split at ";" into exactly three parts.
std::optional<PlanSchedule> ParseSchedule(std::string_view value);
std::string FormatSchedule(const PlanSchedule& schedule);

// From the whole column; nothing when no schedule is stored.
std::optional<PlanSchedule> ReadAutoTime(std::string_view autotime);
// The whole column for this schedule.
std::string WriteAutoTime(const PlanSchedule& schedule);

}  // namespace gw::store
