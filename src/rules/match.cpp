#include "rules/match.h"

#include <array>
#include <optional>

#include "rules/blocks.h"
#include "rules/pattern.h"
#include "rules/regex.h"
#include "rules/text.h"

namespace gw::rules {

namespace {

// The capture names of a CaptureMatches entry, in their fixed order.
constexpr std::array<std::string_view, 13> kCaptureNames = {
    "fileid",    "title",     "litpic",    "content",   "itemdata1", "itemdata2", "itemdata3",
    "itemdata4", "itemdata5", "itemdata6", "itemdata7", "itemdata8", "itemdata9"};

void Yield(const MatchHooks& hooks) {
    if (hooks.yield) hooks.yield();
}

// A region rule of plain text on both sides of its <%content%>: no further tag, no line break
// (which the pattern lets stand for any run of white space) and no NUL byte, and neither side
// empty (an empty side ties the pattern to an end of the page). Its pattern, the two texts
// escaped around a lazy capture, matches from the first place the text before stands (ASCII
// letters in any case) up to the first place after it that the text after stands, if any: a
// text search finds the same without running a pattern over a page of some hundred KB.
struct PlainRegion {
    std::string_view before;
    std::string_view after;
};

std::optional<PlainRegion> PlainRegionOf(std::string_view rule) {
    constexpr std::string_view kContent = "<%content%>";
    const std::size_t tag = FindText(kContent, rule, false);
    if (tag == 0) return std::nullopt;
    const PlainRegion region{rule.substr(0, tag - 1), rule.substr(tag - 1 + kContent.size())};
    const auto plain = [](std::string_view side) {
        return !side.empty() && side.find("<%") == std::string_view::npos &&
               side.find_first_of(std::string_view("\0\f\n\r\v", 5)) == std::string_view::npos;
    };
    if (!plain(region.before) || !plain(region.after)) return std::nullopt;
    return region;
}

// The regions one after another, each search starting where the last region ended; the
// captures joined by the value separator (the first one alone when `many` is off).
std::string PlainRegionValue(const PlainRegion& region, std::string_view page, bool many, const MatchHooks& hooks) {
    std::string value;
    std::size_t from = 0;
    while (true) {
        const std::size_t open = FindText(region.before, page.substr(from), false);
        if (open == 0) break;
        const std::size_t inside = from + open - 1 + region.before.size();
        const std::size_t close = FindText(region.after, page.substr(inside), false);
        if (close == 0) break;
        // As the pattern's joined captures: no separator after an empty start.
        if (!value.empty()) value.append(kValueSeparator);
        value.append(page.substr(inside, close - 1));
        if (!many) break;
        from = inside + close - 1 + region.after.size();
        Yield(hooks);
    }
    return value;
}

}  // namespace

CaptureMatches MatchRule(std::string_view rule, std::string_view subject, bool all, const MatchHooks& hooks) {
    if (rule.empty() || subject.empty()) return {};
    const std::string pattern = MatchRuleToPattern(rule);
    RegexSearch search(pattern, subject);
    std::vector<std::pair<std::string_view, int>> groups;
    for (std::string_view name : kCaptureNames)
        if (int n = search.GroupNumber(name); n > 0) groups.emplace_back(name, n);

    CaptureMatches result;
    while (search.Next()) {
        if (search.match().highest >= 1) {
            std::vector<NamedCapture>& entry = result.emplace_back();
            entry.reserve(groups.size());
            for (const auto& [name, n] : groups) entry.push_back({std::string(name), std::string(search.group(n))});
        }
        if (!all) break;
        Yield(hooks);
    }
    if (search.status() != RegexStatus::Matched && search.status() != RegexStatus::NoMatch) {
        ReportRegexFailure(search, pattern, hooks);
        return {};
    }
    return result;
}

GroupMatches RegexAllGroups(std::string_view pattern, std::string_view subject, bool all, const MatchHooks& hooks) {
    if (pattern.empty()) return {};
    RegexSearch search(pattern, subject);
    GroupMatches result;
    while (search.Next()) {
        const int highest = search.match().highest;
        if (highest >= 1) {
            std::vector<std::string>& entry = result.emplace_back();
            entry.reserve(static_cast<std::size_t>(highest) + 1);
            for (int g = 0; g <= highest; ++g) entry.emplace_back(search.group(g));
        }
        if (!all) break;
        Yield(hooks);
    }
    if (search.status() != RegexStatus::Matched && search.status() != RegexStatus::NoMatch) {
        ReportRegexFailure(search, pattern, hooks);
        return {};
    }
    return result;
}

std::string RegexFirstCapture(std::string_view pattern, std::string_view subject, bool anchor,
                              const MatchHooks& hooks) {
    if (pattern.empty()) return {};
    const std::string p = anchor ? AnchorPattern(pattern) : std::string(pattern);
    RegexSearch search(p, subject);
    if (search.Next()) return search.match().highest == 1 ? std::string(search.group(1)) : std::string();
    ReportRegexFailure(search, p, hooks);
    return {};
}

std::string RegexJoinCaptures(std::string_view pattern, std::string_view subject, std::string_view separator,
                              bool anchor, const MatchHooks& hooks) {
    if (pattern.empty()) return {};
    const std::string p = anchor ? AnchorPattern(pattern) : std::string(pattern);
    RegexSearch search(p, subject);
    std::string result;
    while (search.Next()) {
        if (search.match().highest == 1) {
            if (!result.empty()) result.append(separator);
            result.append(search.group(1));
        }
        Yield(hooks);
    }
    if (search.status() != RegexStatus::NoMatch) {
        ReportRegexFailure(search, p, hooks);
        return {};
    }
    return result;
}

bool RegexTest(std::string_view pattern, std::string_view subject, const MatchHooks& hooks) {
    if (pattern.empty()) return false;
    RegexSearch search(pattern, subject);
    if (search.Next()) return true;
    ReportRegexFailure(search, pattern, hooks);
    return false;
}

std::string ExtractRegion(std::string_view rule, std::string_view page, const MatchHooks& hooks) {
    if (rule.empty()) return std::string(page);
    return RegexJoinCaptures(RegionRuleToPattern(rule), page, "", true, hooks);
}

std::string ExtractItemValue(std::string_view rule, std::string_view page, bool many, const MatchHooks& hooks) {
    if (const std::optional<PlainRegion> region = PlainRegionOf(rule)) return PlainRegionValue(*region, page, many, hooks);
    if (FindText("<%content%>", rule, false) != 0) {
        const std::string pattern = RegionRuleToPattern(rule);
        return many ? RegexJoinCaptures(pattern, page, kValueSeparator, true, hooks)
                    : RegexFirstCapture(pattern, page, true, hooks);
    }
    // A rule without a content tag is a fixed value: the rule itself without its tags.
    std::string value;
    std::size_t from = 0;
    while (true) {
        std::size_t open = rule.find("<%", from);
        std::size_t close = open == std::string_view::npos ? open : rule.find("%>", open + 2);
        if (close == std::string_view::npos) break;
        value.append(rule.substr(from, open - from));
        from = close + 2;
    }
    value.append(rule.substr(from));
    return value;
}

}  // namespace gw::rules
