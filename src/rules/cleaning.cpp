#include "rules/cleaning.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "rules/match.h"
#include "rules/pattern.h"
#include "rules/regex.h"
#include "rules/replace.h"
#include "rules/text.h"

namespace gw::rules {

namespace {

constexpr std::string_view kLineBreakTag = "<%br%>";
constexpr std::string_view kLazyCapture = "([\\s\\S]*?)";

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && FindText(b, a, false) == 1;
}

// One <%itemdataN%> tag (N 1-9, any case) at the start of text: N, or 0.
int ItemdataTagAt(std::string_view text) {
    constexpr std::string_view kOpen = "<%itemdata";
    if (text.size() < kOpen.size() + 3 || !EqualsNoCase(text.substr(0, kOpen.size()), kOpen)) return 0;
    const char digit = text[kOpen.size()];
    if (digit < '1' || digit > '9' || text.substr(kOpen.size() + 1, 2) != "%>") return 0;
    return digit - '0';
}
constexpr std::size_t kItemdataTagSize = 13;  // <%itemdataN%>

// True when the text is one or more <%itemdataN%> tags and nothing else.
bool OnlyItemdataTags(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); i += kItemdataTagSize)
        if (ItemdataTagAt(text.substr(i)) == 0) return false;
    return true;
}

std::string RemoveItemdataTags(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (ItemdataTagAt(text.substr(i)) != 0) {
            i += kItemdataTagSize;
            continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

// The capture tags of a pattern become groups, numbered by where they stand: the group of a tag
// is that of its first occurrence, so a tag written twice never shifts the tags after it. The
// replacement's tags turn into references to those groups; a tag the find text lacks stays.
void NumberCaptureTags(std::string& pattern, std::string& replacement) {
    int group_of_tag[10] = {};
    int groups = 0;
    std::string p;
    p.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size();) {
        if (const int n = ItemdataTagAt(std::string_view(pattern).substr(i))) {
            ++groups;
            if (group_of_tag[n] == 0) group_of_tag[n] = groups;
            p.append(kLazyCapture);
            i += kItemdataTagSize;
            continue;
        }
        p.push_back(pattern[i++]);
    }
    std::string r;
    r.reserve(replacement.size());
    for (std::size_t i = 0; i < replacement.size();) {
        const int n = ItemdataTagAt(std::string_view(replacement).substr(i));
        if (n != 0 && group_of_tag[n] != 0) {
            r.append("${").append(std::to_string(group_of_tag[n])).append("}");
            i += kItemdataTagSize;
            continue;
        }
        r.push_back(replacement[i++]);
    }
    pattern = std::move(p);
    replacement = std::move(r);
}

std::optional<long long> WholeNumber(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The argument of <%p=n%> or <%p=n-m%>: n, or a random count between n and m; 1 when it is
// neither.
long long RandomPositionCount(std::string_view pattern, RandomEngine& random, const MatchHooks& hooks) {
    const std::string argument = TrimBlanks(RegexFirstCapture(R"(<%p=([\s\S]*?)%>)", pattern, false, hooks));
    if (argument.find('-') == std::string::npos) return WholeNumber(argument).value_or(1);
    std::vector<std::string> ends;
    SplitByText(argument, "-", ends);
    if (ends.size() != 2) return 1;
    const auto n = WholeNumber(TrimBlanks(ends[0]));
    const auto m = WholeNumber(TrimBlanks(ends[1]));
    if (!n || !m) return 1;
    const auto [low, high] = std::minmax(*n, *m);
    return std::uniform_int_distribution<long long>(low, high)(random);
}

}  // namespace

std::string ApplyCleaningGroup(std::span<const CleaningRule> group, std::string_view value,
                               const CleaningContext& context, RandomEngine& random) {
    std::string v(value);
    for (const CleaningRule& rule : group) {
        std::string find = ReplaceAllText(rule.find, kLineBreakTag, "\r\n");
        std::string replacement = ReplaceAllText(rule.replacement, kLineBreakTag, "\r\n");
        if (context.trim_rules) {
            find = TrimControls(find);
            replacement = TrimControls(replacement);
        }
        // Without an article the time tags still take the current time, so the editor's test
        // shows what the engine will do.
        auto expand_refs = [&](std::string& text) {
            if (context.article) ExpandDataRefs(*context.article, text, DataRefMode::zl, context.now, context.hooks);
            else ExpandTimeTags(text, context.now, context.hooks);
        };
        expand_refs(replacement);
        if (FindText("<%eq!=", find, false) == 0) {
            expand_refs(find);
            find = ExpandRandomTags(find, random, context.hooks);
            v = ApplyReplaceRule(v, find, replacement, random, context.hooks);
        } else {
            replacement = ExpandRandomTags(replacement, random, context.hooks);
            v = ApplyNotEqualRule(v, find, replacement);
        }
        if (FindText("<%", v, false) != 0) v = RegexReplace(v, R"(<%[\s\S]*?%>)", "", false, true, context.hooks);
        if (FindText("<[", v, false) != 0) v = RegexReplace(v, R"(<\[[\s\S]*?\]>)", "", false, true, context.hooks);
    }
    return v;
}

std::string ApplyReplaceRule(std::string_view subject, std::string_view find, std::string_view replacement,
                             RandomEngine& random, const MatchHooks& hooks) {
    if (subject.empty()) {
        // An empty value can still be filled: by a rule that takes anything, or only captures.
        std::string filled;
        if (EqualsNoCase(find, "<%var%>")) filled = replacement;
        else if (OnlyItemdataTags(ReplaceAllTextNoCase(find, "<%itemdata%>", "<%itemdata1%>")))
            filled = RemoveItemdataTags(ReplaceAllTextNoCase(replacement, "<%itemdata%>", "<%itemdata1%>"));
        else return {};
        return ExpandRandomTags(ReplaceAllTextNoCase(filled, kLineBreakTag, "\r\n"), random, hooks);
    }

    std::string pattern = RuleTextToPattern(find);
    pattern = ReplaceAllTextNoCase(pattern, "<%crlf%>", "[\\f\\n\\r\\v]+");
    pattern = ReplaceAllTextNoCase(pattern, "<%blank%>", "(?: |\\t|\xE3\x80\x80)+");
    pattern = ReplaceAllTextNoCase(WildcardToPattern(pattern), "<%itemdata%>", "<%itemdata1%>");

    std::string r = ReplaceAllText(replacement, "$", "\\$");
    r = ReplaceAllTextNoCase(r, "<%itemdata%>", "<%itemdata1%>");
    if (FindText("<%itemdata", pattern, false) != 0) NumberCaptureTags(pattern, r);
    pattern = AnchorPattern(pattern);
    r = ReplaceAllTextNoCase(r, kLineBreakTag, "\r\n");
    return ReplaceWithRule(subject, pattern, r, random, hooks);
}

std::string ReplaceWithRule(std::string_view subject, std::string_view pattern, std::string_view replacement,
                            RandomEngine& random, const MatchHooks& hooks) {
    if (FindText("<%p", pattern, false) == 0) {
        // Most replacements hold no random tag: looking for one at every match would cost more
        // than the match.
        if (FindText("<%r=", replacement, false) == 0)
            return RegexReplaceEach(subject, pattern, [&] { return std::string(replacement); }, true, hooks);
        return RegexReplaceEach(subject, pattern, [&] { return ExpandRandomTags(replacement, random, hooks); }, true,
                                hooks);
    }
    const long long count = RandomPositionCount(pattern, random, hooks);
    if (count <= 0) return std::string(subject);
    const std::string rest = RegexReplace(pattern, R"(<%p=[\s\S]*?%>)", "", false, true, hooks);
    if (!rest.empty()) return ReplaceRandomMatches(subject, rest, replacement, count, random, hooks);
    return InsertAtRandomPlaces(subject, replacement, count, random, hooks);
}

}  // namespace gw::rules
