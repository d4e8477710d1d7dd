#pragma once
// Turning rule text (HTML copied from a page, with <%tags%>) into regular expressions.
#include <string>
#include <string_view>

namespace gw::rules {

// Escapes $ ( ) * + . ? [ \ ] ^ { | } and NUL, then turns every run of line breaks into \s+?.
std::string RuleTextToPattern(std::string_view rule);
// The escaping alone, without the line-break step.
std::string EscapePatternText(std::string_view text);
// Every <%var%> (any case) becomes [\s\S]*?; every <%var!=text%> a lazy wildcard that does not
// run across the text.
std::string WildcardToPattern(std::string_view pattern);
// Appends $ to a pattern ending in a wildcard, prepends ^ to one starting with one.
std::string AnchorPattern(std::string_view pattern);
// Area and item rules: escaped, <%var%> and <%content%> (as an unnamed group) replaced.
std::string RegionRuleToPattern(std::string_view rule);

// The pattern MatchRule runs: escaped, <%var%> replaced, each capture tag a named group, anchored.
std::string MatchRuleToPattern(std::string_view rule);

}  // namespace gw::rules
