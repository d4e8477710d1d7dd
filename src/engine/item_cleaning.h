#pragma once
// A data item's value through the cleaning group the item names.
#include <string>
#include <string_view>
#include <vector>

#include "rules/cleaning.h"
#include "store/records.h"

namespace gw::engine {

// The rules of the named group in a collection rule's zhengliitem; none for a blank name or a
// group that is missing or empty.
std::vector<rules::CleaningRule> CleaningGroupRules(std::string_view zhengliitem, std::string_view group);

// The value cleaned by the group, with the article's list data for references; unchanged when
// the group has no rules.
std::string CleanItemValue(const store::ArticleJob& article, std::string_view group, std::string_view value,
                           bool trim_rules, const rules::LocalTime& now = rules::CurrentLocalTime(),
                           rules::RandomEngine& random = rules::ProcessRandom(), const rules::MatchHooks& hooks = {});

}  // namespace gw::engine
