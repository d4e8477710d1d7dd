/*
 * Turns a rule into an anchored regular expression, runs it over pasted source and writes each
 * match and its groups as numbered text blocks, stopping after the first match unless global is
 * set.
 */
#include "engine/rule_test.h"

#include "rules/pattern.h"
#include "rules/regex.h"
#include "rules/text.h"

namespace gw::engine {

RuleTestResult RunRuleTest(const std::string& rule, const std::string& source, bool ignore_case, bool global) {
    RuleTestResult result;
    std::string pattern = rules::RuleTextToPattern(rule);
    // Each of the four field tags becomes a lazy group matching anything, so every tag in the rule
    // yields one numbered group.
    for (const char* tag : {"<%fileid%>", "<%title%>", "<%litpic%>", "<%content%>"})
        pattern = rules::ReplaceAllText(pattern, tag, "([\\s\\S]*?)");
    pattern = rules::WildcardToPattern(pattern);
    if (pattern.empty() || source.empty()) {
        result.refusal = "源码或规则不能为空";
        return result;
    }
    // The matcher ignores case by default; an inline option switches that off.
    pattern = rules::AnchorPattern(pattern);
    if (!ignore_case) pattern = "(?-i)" + pattern;
    // Every match counts, also one without groups (a rule without tags).
    rules::RegexSearch search(pattern, source);
    for (std::size_t n = 1; search.Next(); ++n) {
        const std::string number = std::to_string(n);
        result.matches += "\r\n-----以下是第" + number + "项匹配结果-----\r\n\r\n" + std::string(search.group(0)) + "\r\n";
        for (int m = 1; m <= search.match().highest; ++m)
            result.groups += "-----以下是第" + number + "项匹配结果的第" + std::to_string(m) + "项子匹配-----\r\n" +
                             std::string(search.group(m)) + "\r\n";
        if (!global) break;
    }
    // A search that ended in neither a match nor a plain miss puts its error text into refusal,
    // after any matches already listed.
    if (search.status() != rules::RegexStatus::Matched && search.status() != rules::RegexStatus::NoMatch)
        result.refusal = search.error();
    return result;
}

}  // namespace gw::engine
