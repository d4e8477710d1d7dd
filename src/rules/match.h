#pragma once
// Matching rules and patterns against page text. Every routine reports a failure (compile
// error, limit hit) as no match and tells hooks.warn why.
#include <string>
#include <string_view>

#include "rules/types.h"

namespace gw::rules {

// A list, paging or sub-page rule with its tags; the first match, or every match with all.
CaptureMatches MatchRule(std::string_view rule, std::string_view subject, bool all, const MatchHooks& hooks = {});
// Every group of the first (or every) match of a pattern.
GroupMatches RegexAllGroups(std::string_view pattern, std::string_view subject, bool all, const MatchHooks& hooks = {});
// Group 1 of the first match when its highest participating group is 1, else empty. With anchor,
// AnchorPattern is applied first.
std::string RegexFirstCapture(std::string_view pattern, std::string_view subject, bool anchor,
                              const MatchHooks& hooks = {});
// Group 1 of every such match, joined with the separator.
std::string RegexJoinCaptures(std::string_view pattern, std::string_view subject, std::string_view separator,
                              bool anchor, const MatchHooks& hooks = {});
// True when the pattern matches anywhere in the subject.
bool RegexTest(std::string_view pattern, std::string_view subject, const MatchHooks& hooks = {});

// An area rule (list area, paging area) applied to a page: the matching regions joined without
// separator; an empty rule gives the whole page.
std::string ExtractRegion(std::string_view rule, std::string_view page, const MatchHooks& hooks = {});
// A data item rule applied to a page: with <%content%> its first capture (or every capture
// joined by "#-0-#" when many); without, the rule's own text with its tags removed.
std::string ExtractItemValue(std::string_view rule, std::string_view page, bool many, const MatchHooks& hooks = {});

}  // namespace gw::rules
