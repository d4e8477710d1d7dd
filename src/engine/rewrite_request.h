#pragma once
// The synonym request of a data item: handed to the synonym worker when the front end has one,
// else run on the engine's own thread.
#include <string>
#include <string_view>

#include "engine/step_context.h"
#include "store/records.h"

namespace gw::engine {

// True when the intermediate rule has a synonym table; the paragraph shuffle runs only with one.
bool RewriteWanted(const store::IntermediateRule& key);
// The value through the rule's synonym table and paragraph shuffle; a stop ends it early,
// keeping what is done.
std::string RequestRewrite(StepContext& ctx, const store::IntermediateRule& key, std::string_view value);

}  // namespace gw::engine
