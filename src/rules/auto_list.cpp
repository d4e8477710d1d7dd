/*
 * Expands the counter tags of an automatic list address and advances them. FindCounterTags locates
 * each tag and its argument by offset. ParseStepTag reads an argument into a StepTag,
 * AdvanceStepTag returns the tag's current value and rewrites the argument to its next state, and
 * Render splices one replacement per tag back into the text. NextAutoListUrl applies this once and
 * stores the advanced template for the next run, while GenerateAutoList replays the runs on local
 * copies of the arguments and leaves the template alone. Tag offsets hold only for the exact text
 * they were found in, so each render uses that same text.
 */
#include "rules/auto_list.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "rules/regex.h"
#include "rules/text.h"

namespace gw::rules {

namespace {

// The whole text must be a base-10 number. from_chars accepts no leading blanks or plus sign, so
// callers trim first, and a value outside 64 bits fails.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// One step towards the end, never beyond it (the distance is taken unsigned so that no sum
// overflows).
std::int64_t StepTowardsEnd(const StepTag& tag, std::int64_t current) {
    // Ascending to 10 from 8 with step 5: the distance 2 is within the step, so the result is 10
    // rather than 13. Callers keep current inside the range, so the distance never goes negative.
    const auto distance = tag.ascending ? static_cast<std::uint64_t>(tag.end) - static_cast<std::uint64_t>(current)
                                        : static_cast<std::uint64_t>(current) - static_cast<std::uint64_t>(tag.end);
    if (distance <= static_cast<std::uint64_t>(tag.step)) return tag.end;
    return tag.ascending ? current + tag.step : current - tag.step;
}

// A counter tag in a text: where it stands and where its argument does.
struct CounterTag {
    // at and size cover the whole tag from "<%" to "%>", and argument_at and argument_size cover
    // the text after "=". All are offsets into the text the tag was found in.
    std::size_t at = 0;
    std::size_t size = 0;
    std::size_t argument_at = 0;
    std::size_t argument_size = 0;
    bool subloop = false;
    std::string_view argument(std::string_view text) const { return text.substr(argument_at, argument_size); }
    // The tag as written, with another argument.
    std::string With(std::string_view text, std::string_view new_argument) const {
        // Keeps the opening "<%s=" or "<%l=" and the closing "%>" as written around the new
        // argument.
        return std::string(text.substr(at, argument_at - at)) + std::string(new_argument) +
               std::string(text.substr(argument_at + argument_size, at + size - argument_at - argument_size));
    }
};

// The step tags in order and the first sub-loop tag; a further sub-loop tag is plain text.
std::vector<CounterTag> FindCounterTags(std::string_view text) {
    std::vector<CounterTag> tags;
    // Skips the regex when neither opener occurs, since FindText gives 0 when there is no match.
    if (FindText("<%s=", text, false) == 0 && FindText("<%l=", text, false) == 0) return tags;
    // The lazy argument stops at the first "%>", so one tag cannot swallow the tags behind it.
    RegexSearch search(R"(<%(s|l)=(.*?)%>)", text);
    bool have_subloop = false;
    while (search.Next()) {
        const bool subloop = search.group(1) == "l" || search.group(1) == "L";
        if (subloop && have_subloop) continue;
        have_subloop = have_subloop || subloop;
        const RegexMatch& m = search.match();
        // Offsets 4 and 5 bound the second group, which is the argument.
        tags.push_back({m.start(), m.end() - m.start(), m.offsets[4], m.offsets[5] - m.offsets[4], subloop});
    }
    return tags;
}

// The text with each tag replaced by its part.
std::string Render(std::string_view text, const std::vector<CounterTag>& tags, const std::vector<std::string>& parts) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t k = 0; k < tags.size(); ++k) {
        // Tags come in text order without overlap, and parts has one entry per tag. The text
        // between tags is copied unchanged.
        out.append(text.substr(copied, tags[k].at - copied)).append(parts[k]);
        copied = tags[k].at + tags[k].size;
    }
    out.append(text.substr(copied));
    return out;
}

// An argument that does not parse renders as empty text.
std::string CurrentValue(const StepTag& tag) { return tag.ok ? ZeroPad(tag.width, tag.current) : std::string(); }

}  // namespace

std::string ZeroPad(std::size_t width, std::int64_t number) {
    std::string digits = std::to_string(number);
    const bool negative = number < 0;
    const std::size_t length = digits.size() - (negative ? 1 : 0);
    // The width counts digits only: ZeroPad(3, -5) gives "-005", and ZeroPad(2, 123) stays "123".
    if (length < width) digits.insert(negative ? 1 : 0, width - length, '0');
    return digits;
}

StepTag ParseStepTag(std::string_view argument) {
    StepTag tag;
    std::vector<std::string> parts;
    SplitByText(argument, ",", parts);
    // The flag in parts[0] is not checked here; AdvanceStepTag reads it. A sixth comma makes the
    // argument fail.
    if (parts.size() != 5) return tag;
    const std::string start = TrimBlanks(parts[1]);
    const std::string end = TrimBlanks(parts[2]);
    const auto s = WholeNumber(start);
    const auto e = WholeNumber(end);
    const auto step = WholeNumber(TrimBlanks(parts[3]));
    const auto current = WholeNumber(TrimBlanks(parts[4]));
    // A step below 1 would never reach the end.
    if (!s || !e || !step || !current || *step < 1) return tag;
    tag.ok = true;
    tag.start = *s;
    tag.end = *e;
    tag.step = *step;
    tag.ascending = *s <= *e;
    // A current value outside the range is pulled to the nearer bound: a range from 10 down to 1
    // with current 15 starts at 10.
    tag.current = *s == *e ? *e : std::clamp(*current, std::min(*s, *e), std::max(*s, *e));
    // Padding follows the texts as written: "001" to "100" gives width 3, and "1" to "100" gives
    // width 1.
    tag.width = std::min(start.size(), end.size());
    return tag;
}

std::string AdvanceStepTag(std::string& argument, bool is_subloop) {
    const StepTag tag = ParseStepTag(argument);
    if (!tag.ok) return {};
    std::vector<std::string> parts;
    SplitByText(argument, ",", parts);
    // Only the exact flag "loop" wraps, and any other flag acts as noloop. A sub-loop always
    // wraps.
    const bool loop = is_subloop || TrimBlanks(parts[0]) == "loop";
    const std::string range = TrimBlanks(parts[1]) + "," + TrimBlanks(parts[2]) + "," + TrimBlanks(parts[3]) + ",";
    std::string value = ZeroPad(tag.width, tag.current);
    // "loop,1,3,1,3" returns "3" and becomes "loop,1,3,1,1". "noloop,01,10,5,08" returns "08" and
    // becomes "noloop,01,10,5,10", then keeps returning "10".
    if (tag.current == tag.end)
        argument = loop ? "loop," + range + TrimBlanks(parts[1]) : "noloop," + range + value;
    else
        argument = (loop ? "loop," : "noloop,") + range + ZeroPad(tag.width, StepTowardsEnd(tag, tag.current));
    return value;
}

std::string NextAutoListUrl(std::string& url_template, const LocalTime& now) {
    const std::vector<CounterTag> tags = FindCounterTags(url_template);
    std::vector<std::string> address(tags.size());
    std::vector<std::string> next(tags.size());
    const CounterTag* subloop = nullptr;
    for (std::size_t k = 0; k < tags.size(); ++k) {
        // Each entry starts as the tag's own text, so a tag skipped below appears unchanged in
        // both the address and the new template.
        address[k] = next[k] = std::string(url_template.substr(tags[k].at, tags[k].size));
        if (tags[k].subloop) subloop = &tags[k];
    }
    const StepTag inner = subloop ? ParseStepTag(subloop->argument(url_template)) : StepTag{};
    // The step tags move only when the sub-loop has run through its range.
    const bool steps_move = !inner.ok || inner.current == inner.end;
    // With p<%s=loop,1,2,1,1%>-<%l=loop,1,3,1,1%>, successive calls give p1-1, p1-2 and p1-3, then
    // p2-1 as the sub-loop wraps and the step tag moves.
    for (std::size_t k = 0; k < tags.size(); ++k) {
        if (tags[k].subloop && !inner.ok) continue;  // stays as written
        std::string argument(tags[k].argument(url_template));
        if (!tags[k].subloop && !steps_move) {
            // A held step tag shows its current value, and its argument is not rewritten.
            address[k] = CurrentValue(ParseStepTag(argument));
            continue;
        }
        address[k] = AdvanceStepTag(argument, tags[k].subloop);
        next[k] = tags[k].With(url_template, argument);
    }
    std::string url = Render(url_template, tags, address);
    // Time tags are expanded only in the address, so the template keeps them for later runs.
    ExpandTimeTags(url, now);
    // Renders from the old template, whose offsets the tags hold, before the assignment replaces
    // it.
    url_template = Render(url_template, tags, next);
    return url;
}

std::string GenerateAutoList(std::string_view url_template, std::size_t count, const LocalTime& now) {
    // Time tags are expanded before the tags are located, so the offsets refer to this expanded
    // copy, which every render uses.
    std::string u(url_template);
    ExpandTimeTags(u, now);
    const std::vector<CounterTag> tags = FindCounterTags(u);
    std::string list;
    std::size_t produced = 0;
    auto emit = [&](const std::string& address) {
        list.append(address).append("\r\n");
        ++produced;
    };
    if (count == 0) return list;

    std::vector<std::string> parts(tags.size());
    std::vector<std::string> arguments(tags.size());
    // tags.size() stands for "none". subloop is the sub-loop tag and first is the first step tag,
    // which drives the passes.
    std::size_t subloop = tags.size();
    std::size_t first = tags.size();
    for (std::size_t k = 0; k < tags.size(); ++k) {
        arguments[k] = std::string(tags[k].argument(u));
        parts[k] = std::string(u.substr(tags[k].at, tags[k].size));
        if (tags[k].subloop) subloop = k;
        else if (first == tags.size()) first = k;
    }
    const StepTag inner = subloop < tags.size() ? ParseStepTag(arguments[subloop]) : StepTag{};
    const StepTag outer = first < tags.size() ? ParseStepTag(arguments[first]) : StepTag{};

    // Each pass: the first step tag at its value, the other step tags advanced once, and the
    // sub-loop through its range (from its current number the first time, then from its start,
    // as the runs go).
    std::int64_t current = outer.current;
    // The first step tag runs once from its current value to its end, whatever its flag. Without a
    // parsable first step tag there is a single pass. For example, "<%s=noloop,1,3,1,2%>" with
    // count 10 gives "2" and "3".
    for (bool first_pass = true; produced < count; first_pass = false) {
        for (std::size_t k = 0; k < tags.size(); ++k) {
            if (k == first) {
                StepTag at = outer;
                at.current = current;
                parts[k] = CurrentValue(at);
            } else if (!tags[k].subloop) {
                // The other step tags advance on the local argument copies, so their own flags
                // decide whether they wrap or stay at their end.
                parts[k] = AdvanceStepTag(arguments[k], false);
            }
        }
        if (inner.ok) {
            // A range whose start equals its end yields one value per pass.
            for (std::int64_t v = first_pass ? inner.current : inner.start; produced < count;
                 v = StepTowardsEnd(inner, v)) {
                parts[subloop] = ZeroPad(inner.width, v);
                emit(Render(u, tags, parts));
                if (v == inner.end) break;
            }
        } else {
            // A sub-loop that does not parse keeps its tag text as written from the initial parts,
            // and each pass yields one address.
            emit(Render(u, tags, parts));
        }
        if (!outer.ok || current == outer.end) break;
        current = StepTowardsEnd(outer, current);
    }
    return list;
}

}  // namespace gw::rules
