#pragma once
// Translation of publish parameters as the article step asks for it.
#include <string>

#include "engine/step_context.h"
#include "net/translate.h"
#include "store/records.h"

namespace gw::engine {

// The services of the step; retries go to the work log, the services' replies to codeview.
net::TranslateContext TranslationOf(StepContext& ctx);

// The text through the publish rule's translation, with the collection rule's delay before each
// attempt. translated tells whether it came back translated; when it did not (and no stop came),
// the work log says why, once per article.
std::string TranslateForArticle(StepContext& ctx, const store::ArticleJob& article, const std::string& text,
                                bool& translated);

// True when the publish rule translates the parameter of that name.
bool TranslatesParam(const store::PublishRule& post, const std::string& name);

}  // namespace gw::engine
