#pragma once
// The article step: one unprocessed article collected, worked out, checked and published, with
// its outcome written into its row of table list.
#include <string>

#include "engine/stage_result.h"
#include "engine/step_context.h"
#include "store/records.h"

namespace gw::engine {

// An empty id takes the current plan's first unprocessed article. True when the step completed
// (nothing to do and the per-run limit count as completed); false when the article failed or the
// step was stopped (its row then stays unprocessed).
bool ProcessArticle(StepContext& ctx, const std::string& article_id);

// The article's pages through the levels of the collection rule: passed, failed or stopped.
StageResult CollectArticlePages(StepContext& ctx, store::ArticleJob& article);

}  // namespace gw::engine
