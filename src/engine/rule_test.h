#pragma once
// The free rule test: a rule run over pasted page source, every match and each of its groups
// listed as the rule test window shows them.
#include <optional>
#include <string>

namespace gw::engine {

struct RuleTestResult {
    std::optional<std::string> refusal;  // the message when the test could not run
    std::string matches;                 // the matches box
    std::string groups;                  // the groups box
};

RuleTestResult RunRuleTest(const std::string& rule, const std::string& source, bool ignore_case, bool global);

}  // namespace gw::engine
