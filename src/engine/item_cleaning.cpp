/*
 * Finds the cleaning group that a data item names in the collection rule's zhengliitem, and passes
 * the item's value through that group's rules. The article's list data is available to the rules
 * as references.
 */
#include "engine/item_cleaning.h"

#include "engine/post_params.h"
#include "rules/text.h"
#include "store/cleaning_pairs.h"

namespace gw::engine {

std::vector<rules::CleaningRule> CleaningGroupRules(std::string_view zhengliitem, std::string_view group) {
    std::vector<rules::CleaningRule> rules;
    // A blank group name returns no rules without reading the store.
    if (rules::TrimBlanks(group).empty()) return rules;
    for (store::CleaningPair& pair : store::ReadCleaningGroup(zhengliitem, group))
        rules.push_back({std::move(pair.search), std::move(pair.replacement)});
    return rules;
}

std::string CleanItemValue(const store::ArticleJob& article, std::string_view group, std::string_view value,
                           bool trim_rules, const rules::LocalTime& now, rules::RandomEngine& random,
                           const rules::MatchHooks& hooks) {
    const std::vector<rules::CleaningRule> group_rules = CleaningGroupRules(article.cj.zhengliitem, group);
    // With no rules, the value is returned at once, without building references.
    if (group_rules.empty()) return std::string(value);
    // context keeps only a pointer to refs, so refs must live until ApplyCleaningGroup returns, as
    // it does here.
    const rules::ArticleRefs refs = ArticleRefsOf(article);
    rules::CleaningContext context;
    context.article = &refs;
    context.trim_rules = trim_rules;
    context.now = now;
    context.hooks = hooks;
    return rules::ApplyCleaningGroup(group_rules, value, context, random);
}

}  // namespace gw::engine
