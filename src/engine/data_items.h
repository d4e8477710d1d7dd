#pragma once
// Working out an article's data items from its collected pages: the title first (the duplicate
// check needs it), then the other published items with paging between their two passes.
#include <string>

#include "engine/stage_result.h"
#include "engine/step_context.h"
#include "rules/types.h"
#include "store/records.h"

namespace gw::engine {

// The item's value cut from a page text: a rule with <%content%> is matched (every match joined
// by "#-0-#" for a multiple item), any other rule is a fixed text without its tags.
std::string ItemValueFromPage(const store::DataItem& item, const std::string& page, const rules::MatchHooks& hooks);
// True when the rule is matched against a page rather than a fixed text.
bool IsPageRule(const std::string& rule);

// The title item: passed, failed or word (a title sensitive word). On passing article.title is
// the working title.
StageResult RunTitleItem(StepContext& ctx, store::ArticleJob& article);
// The title's translation and length; a failure sets article.error_code to 3.
StageResult RunTitleTranslation(StepContext& ctx, store::ArticleJob& article);
// The other published items, paging included: passed, failed, word (content keyword or
// sensitive word) or stopped.
StageResult RunOtherItems(StepContext& ctx, store::ArticleJob& article);

// A multiple value with every piece trimmed and the empty pieces dropped.
std::string TrimMultipleValue(const std::string& value);

}  // namespace gw::engine
