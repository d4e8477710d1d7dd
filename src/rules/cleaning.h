#pragma once
// Cleaning groups: ordered find-and-replace rules that refine a data item's value, each rule
// working on the result of the one before it.
#include <span>
#include <string>
#include <string_view>

#include "rules/random.h"
#include "rules/template.h"
#include "rules/types.h"

namespace gw::rules {

// One rule of a group as stored: a find text with its tags and the replacement.
struct CleaningRule {
    std::string find;
    std::string replacement;
    bool operator==(const CleaningRule&) const = default;
};

// What a group's rules may refer to besides the value.
struct CleaningContext {
    const ArticleRefs* article = nullptr;  // none in the editor's cleaning test
    bool trim_rules = false;               // the base setting istrimrule
    LocalTime now = CurrentLocalTime();    // for <[time=...]>
    MatchHooks hooks;
};

// The value after every rule of the group in turn. Tags and references a rule leaves behind are
// removed from the value after each rule.
std::string ApplyCleaningGroup(std::span<const CleaningRule> group, std::string_view value,
                               const CleaningContext& context, RandomEngine& random = ProcessRandom());

// One rule whose find text holds no <%eq!=...%>. <%itemdataN%> tags are numbered by their place
// in the find text; <%br%> in the replacement is a line break and $ is literal.
std::string ApplyReplaceRule(std::string_view subject, std::string_view find, std::string_view replacement,
                             RandomEngine& random = ProcessRandom(), const MatchHooks& hooks = {});

// A <%eq!=v1,v2,a-b%> rule: the replacement when the whole value equals none of the values or
// ranges, else the value.
std::string ApplyNotEqualRule(std::string_view subject, std::string_view find, std::string_view replacement);

// The matching core of ApplyReplaceRule. Without <%p=...%> every match is replaced, each by a fresh
// expansion of the replacement; with it, a random number of matches is replaced or, when the
// pattern holds nothing else, the replacement is inserted at random places outside markup.
// A pattern that fails leaves the subject as it was and warns.
std::string ReplaceWithRule(std::string_view subject, std::string_view pattern, std::string_view replacement,
                            RandomEngine& random = ProcessRandom(), const MatchHooks& hooks = {});

// The two random-position modes of ReplaceWithRule; count is at least 1 and pattern is the
// rule's pattern without its <%p=...%> tags.
std::string ReplaceRandomMatches(std::string_view subject, std::string_view pattern, std::string_view replacement,
                                 long long count, RandomEngine& random, const MatchHooks& hooks);
std::string InsertAtRandomPlaces(std::string_view subject, std::string_view replacement, long long count,
                                 RandomEngine& random, const MatchHooks& hooks);

}  // namespace gw::rules
