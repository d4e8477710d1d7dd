#pragma once
// The clocks the automation loop reads: local time for time windows and daily counters, a
// monotonic millisecond count for the running time before a restart. Tests put their own here.
#include <cstdint>
#include <functional>
#include <string>

#include "rules/template.h"

namespace gw::engine {

struct SchedulerClock {
    std::function<rules::LocalTime()> local_time;
    std::function<std::int64_t()> milliseconds;
};

// The system's local time and steady_clock.
SchedulerClock SystemClock();

// "yyyy-mm-dd hh:nn:ss".
std::string DateTimeText(const rules::LocalTime& time);
// "yyyy-mm-dd".
std::string DateText(const rules::LocalTime& time);
// 1 = Sunday to 7 = Saturday.
int WeekDayNumber(const rules::LocalTime& time);

}  // namespace gw::engine
