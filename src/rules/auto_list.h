#pragma once
// Automatic list addresses: one address with counter tags stands for a run of list pages.
// <%s=flag,start,end,step,current%> is a step counter (flag loop or noloop); one
// <%l=flag,start,end,step,current%> sub-loop may run through its whole range for every step.
#include <cstdint>
#include <string>
#include <string_view>

#include "rules/template.h"

namespace gw::rules {

struct StepTag {
    bool ok = false;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool ascending = true;
    std::size_t width = 0;    // zero padding: the shorter of the start and end texts
    std::int64_t current = 0;  // clamped into the range
    std::int64_t step = 1;
};

// Five comma-separated parts, parts 2-5 whole numbers (64-bit) and the step positive.
StepTag ParseStepTag(std::string_view argument);
// The current value, zero-padded; the argument becomes the next state. An argument that does
// not parse gives an empty value and stays as it is.
std::string AdvanceStepTag(std::string& argument, bool is_subloop);
// The number left-padded with zeros to width when shorter (after its sign).
std::string ZeroPad(std::size_t width, std::int64_t number);

// The address to visit now; the template is advanced for the next run. Without counter tags the
// address is the template with its time tags expanded and the template stays.
std::string NextAutoListUrl(std::string& url_template, const LocalTime& now = CurrentLocalTime());
// Up to count addresses as successive runs would give them, each followed by CR LF, for the
// editors' previews; the template is not changed.
std::string GenerateAutoList(std::string_view url_template, std::size_t count,
                             const LocalTime& now = CurrentLocalTime());

}  // namespace gw::rules
