/*
 * Turns rule text into PCRE2 patterns in a fixed order: metacharacters are escaped and line-break
 * runs loosened first, then <%var%> wildcards are replaced, then capture tags become groups, and
 * match rules are anchored last. The tags survive escaping because none of < % ! = > is a
 * metacharacter. AnchorPattern inspects the finished pattern through RegexTest, which compiles
 * caselessly.
 */
#include "rules/pattern.h"

#include "rules/match.h"
#include "rules/text.h"

namespace gw::rules {

namespace {

constexpr std::string_view kMetacharacters = "$()*+.?[\\]^{|}";
// Matches any byte, line breaks included; lazy, so each wildcard stops at the first place the text
// after it fits.
constexpr std::string_view kLazyAny = "[\\s\\S]*?";

bool IsLineBreak(char c) { return c == '\f' || c == '\n' || c == '\r' || c == '\v'; }

}  // namespace

std::string EscapePatternText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\0') {
            out += "\\0";
            continue;
        }
        if (kMetacharacters.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string RuleTextToPattern(std::string_view rule) {
    std::string escaped = EscapePatternText(rule);
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size();) {
        // Only \f \n \r \v count, while spaces and tabs stay literal. Example: a\r\n\r\nb becomes
        // a\s+?b.
        if (IsLineBreak(escaped[i])) {
            out += "\\s+?";
            while (i < escaped.size() && IsLineBreak(escaped[i])) ++i;
        } else {
            out.push_back(escaped[i++]);
        }
    }
    return out;
}

// <%var!=text%> (text already escaped) stops short of the text: each byte the wildcard takes
// must not begin it. An empty text forbids nothing.
std::string WildcardToPattern(std::string_view pattern) {
    constexpr std::string_view kNotContaining = "<%var!=";
    std::string out;
    std::size_t from = 0;
    // FindText gives a one-based position, or 0 when absent. A <%var!= without %> ends the loop,
    // and the rest is copied unchanged.
    while (std::size_t found = FindText(kNotContaining, pattern.substr(from), false)) {
        const std::size_t start = from + found - 1;
        const std::size_t text = start + kNotContaining.size();
        const std::size_t close = pattern.find("%>", text);
        if (close == std::string_view::npos) break;
        out.append(pattern.substr(from, start - from));
        const std::string_view forbidden = pattern.substr(text, close - text);
        // Both forms are non-capturing, so <%content%> stays group 1, which RegexFirstCapture
        // needs. Example: <%var!=</a>%> gives (?:(?!</a>)[\s\S])*?.
        if (forbidden.empty()) out.append(kLazyAny);
        else out.append("(?:(?!").append(forbidden).append(")[\\s\\S])*?");
        from = close + 2;
    }
    out.append(pattern.substr(from));
    return ReplaceAllTextNoCase(out, "<%var%>", kLazyAny);
}

// A trailing lazy wildcard would capture nothing, so such a pattern must run to the end of the
// subject; one that starts with a wildcard is tied to the start.
std::string AnchorPattern(std::string_view pattern) {
    std::string out(pattern);
    // Because the tests are caseless, \s also matches the \S of [\s\S]*?. The second test skips an
    // escaped dot or s. Example: ([\s\S]*?) ends in \S]*?) and gains $.
    if (RegexTest(R"((\\s|\.)[\]\*\+\?\)]+$)", pattern) && !RegexTest(R"(\\(\\s|\.)[\]\*\+\?\)]+$)", pattern))
        out += '$';
    if (RegexTest(R"(^[\(\[]*(\\s|\.))", pattern)) out.insert(0, 1, '^');
    return out;
}

std::string RegionRuleToPattern(std::string_view rule) {
    return ReplaceAllTextNoCase(WildcardToPattern(RuleTextToPattern(rule)), "<%content%>", "([\\s\\S]*?)");
}

std::string MatchRuleToPattern(std::string_view rule) {
    std::string p = WildcardToPattern(RuleTextToPattern(rule));
    for (std::string_view tag : {"fileid", "title", "litpic", "content"})
        p = ReplaceAllTextNoCase(p, "<%" + std::string(tag) + "%>", "(?<" + std::string(tag) + ">[\\s\\S]*?)");
    p = ReplaceAllTextNoCase(p, "<%itemdata%>", "(?<itemdata1>[\\s\\S]*?)");
    for (char n = '1'; n <= '9'; ++n) {
        const std::string name = std::string("itemdata") + n;
        p = ReplaceAllTextNoCase(p, "<%" + name + "%>", "(?<" + name + ">[\\s\\S]*?)");
    }
    return AnchorPattern(p);
}

}  // namespace gw::rules
