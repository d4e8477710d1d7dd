#include "engine/time_windows.h"

#include <charconv>
#include <vector>

#include "engine/scheduler_clock.h"
#include "rules/text.h"
#include "store/schedule.h"

namespace gw::engine {
namespace {

std::optional<int> Number(std::string_view text, int largest) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > largest) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> TimeOfDaySeconds(std::string_view text) {
    std::vector<std::string> parts;
    rules::SplitByText(rules::TrimBlanks(text), ":", parts);
    if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
    const auto hour = Number(parts[0], 23);
    const auto minute = Number(parts[1], 59);
    const auto second = parts.size() == 3 ? Number(parts[2], 59) : std::optional<int>(0);
    if (!hour || !minute || !second) return std::nullopt;
    return *hour * 3600 + *minute * 60 + *second;
}

std::optional<bool> InTimeWindow(std::string_view autotime, const rules::LocalTime& now) {
    const auto schedule = store::ParseSchedule(autotime);
    if (!schedule) return std::nullopt;
    const auto start = TimeOfDaySeconds(schedule->start);
    const auto end = TimeOfDaySeconds(schedule->end);
    if (!start || !end) return std::nullopt;
    const int time = now.hour * 3600 + now.minute * 60 + now.second;
    return time >= *start && time < *end && schedule->weekdays[WeekDayNumber(now) - 1];
}

bool IsScheduled(const std::string& scheduled, const std::string& id) {
    return scheduled.find("," + id + ",") != std::string::npos;
}

void AddScheduled(std::string& scheduled, const std::string& id) {
    if (scheduled.empty() || scheduled.back() != ',') scheduled += ',';
    if (!IsScheduled(scheduled, id)) scheduled += id + ",";
}

void RemoveScheduled(std::string& scheduled, const std::string& id) {
    const std::string marked = "," + id + ",";
    for (auto at = scheduled.find(marked); at != std::string::npos; at = scheduled.find(marked))
        scheduled.erase(at, marked.size() - 1);  // ",id," becomes ","
}

}  // namespace gw::engine
