/*
 * Builds the live clock pair and formats local times as fixed-width date texts and a weekday
 * number for the loop's windows and daily counts.
 */
#include "engine/scheduler_clock.h"

#include <chrono>
#include <cstdio>

namespace gw::engine {

SchedulerClock SystemClock() {
    return SchedulerClock{
        [] { return rules::CurrentLocalTime(); },
        [] {
            // steady_clock is monotonic, so differences in running time stay unaffected when the
            // wall clock is set.
            return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count());
        }};
}

std::string DateTimeText(const rules::LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// The first ten characters of the date-and-time text are the date part.
std::string DateText(const rules::LocalTime& time) { return DateTimeText(time).substr(0, 10); }

int WeekDayNumber(const rules::LocalTime& t) {
    using namespace std::chrono;
    const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
    // c_encoding gives 0 for Sunday, so adding 1 yields 1 to 7; a Saturday gives 6 + 1 = 7.
    return static_cast<int>(weekday{sys_days{date}}.c_encoding()) + 1;
}

}  // namespace gw::engine
