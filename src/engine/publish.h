#pragma once
// Publishing an article through the target site's interface file (or, in the simulated web
// publishing mode, its own form), alone or followed by separate replies.
#include "engine/step_context.h"
#include "rules/random.h"
#include "store/records.h"

namespace gw::engine {

// True when the site accepted the article. Failures are logged; a stop ends it without a word.
bool PublishArticle(StepContext& ctx, store::ArticleJob& article,
                    rules::RandomEngine& random = rules::ProcessRandom());

// The article with its content's further pieces (or the reply parameter's pieces) posted as
// replies. True when the site accepted the article; a reply it refuses is only a warning.
bool PublishWithReplies(StepContext& ctx, store::ArticleJob& article,
                        rules::RandomEngine& random = rules::ProcessRandom());

}  // namespace gw::engine
