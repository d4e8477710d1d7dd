#pragma once
// A whole article tried without consequences: its pages collected and its items worked out as
// the article step does, then the publish parameters that would be sent, written as test lines.
// Nothing is sent to the target, nothing downloaded and nothing written to the database.
#include <string>

#include "engine/step_context.h"
#include "engine/step_test.h"
#include "store/loaders.h"

namespace gw::engine {

// True when every stage up to publishing passed. The database connection is switched to
// read-only for the run, so that no stage can change it.
bool DryRunArticle(StepContext& ctx, store::RecordId plan_id, const std::string& url, const TestWriter& write);

}  // namespace gw::engine
