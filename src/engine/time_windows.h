#pragma once
// The time window of a timed plan (autotime "8:00;18:00;,2,3,4,5,6,") and the list of plans
// the windows switched on (ScheduledPlans, ",3,12,").
#include <optional>
#include <string>
#include <string_view>

#include "rules/template.h"

namespace gw::engine {

// Inside when the time of day is at or after the start and before the end, on one of the week
// days (1 = Sunday to 7 = Saturday). Nothing when the window cannot be read: not three parts, or
// a start or end that is no time ("h:mm" or "h:mm:ss").
std::optional<bool> InTimeWindow(std::string_view autotime, const rules::LocalTime& now);

// Seconds since midnight of "h:mm" or "h:mm:ss"; nothing when it is no time of day.
std::optional<int> TimeOfDaySeconds(std::string_view text);

bool IsScheduled(const std::string& scheduled, const std::string& id);
// Adds the id unless it is there.
void AddScheduled(std::string& scheduled, const std::string& id);
void RemoveScheduled(std::string& scheduled, const std::string& id);

}  // namespace gw::engine
