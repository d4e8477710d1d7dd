#pragma once
// Translation of publish parameters as the article step asks for it.
#include <string>

#include "engine/step_context.h"
#include "net/translate.h"
#include "store/records.h"

namespace gw::engine {

// The services of the step; retries go to the work log, the services' replies to codeview.
net::TranslateContext TranslationOf(StepContext& ctx);

// True when the publish rule translates the parameter of that name.
bool TranslatesParam(const store::PublishRule& post, const std::string& name);

}  // namespace gw::engine
