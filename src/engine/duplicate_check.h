#pragma once
// Asking the target site whether it has the article already.
#include "engine/stage_result.h"
#include "engine/step_context.h"
#include "store/records.h"

namespace gw::engine {

// Passed when the article may be published (also when the rule has no check address). On
// failure the article's error_code is 1 (the site has it) or 4 (no or no usable answer);
// stopped when a stop ended the request.
StageResult RunDuplicateCheck(StepContext& ctx, store::ArticleJob& article);

}  // namespace gw::engine
