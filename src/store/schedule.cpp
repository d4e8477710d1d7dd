/*
 * Reads and writes a plan's time window in the autotime block. ParseSchedule splits the value at
 * ";" and marks each day d from 1 to 7 whose ",d," appears in the third part; FormatSchedule
 * writes the same shape back. For example, Monday and Friday (weekdays[1] and [5]) from 08:00 to
 * 18:00 give "08:00;18:00;,2,6,".
 */
#include "store/schedule.h"

#include "rules/blocks.h"
#include "rules/text.h"

#include <vector>

namespace gw::store {
namespace {

constexpr std::string_view kBlockName = "autotime";

}  // namespace

std::optional<PlanSchedule> ParseSchedule(std::string_view value) {
    std::vector<std::string> parts;
    gw::rules::SplitByText(gw::rules::TrimBlanks(value), ";", parts);
    if (parts.size() != 3) return std::nullopt;
    PlanSchedule schedule;
    schedule.start = parts[0];
    schedule.end = parts[1];
    for (int day = 1; day <= 7; ++day) {
        const std::string marked = "," + std::to_string(day) + ",";
        // The commas on both sides require a day to be enclosed, so a trailing ",7" without its
        // closing comma is not read.
        schedule.weekdays[day - 1] = parts[2].find(marked) != std::string::npos;
    }
    return schedule;
}

std::string FormatSchedule(const PlanSchedule& schedule) {
    std::string value = schedule.start + ";" + schedule.end + ";,";
    for (int day = 1; day <= 7; ++day) {
        if (schedule.weekdays[day - 1]) value += std::to_string(day) + ",";
    }
    return value;
}

std::optional<PlanSchedule> ReadAutoTime(std::string_view autotime) {
    return ParseSchedule(gw::rules::ExtractBlock(kBlockName, autotime));
}

std::string WriteAutoTime(const PlanSchedule& schedule) {
    return gw::rules::WriteBlock("", kBlockName, kBlockName, FormatSchedule(schedule));
}

}  // namespace gw::store
