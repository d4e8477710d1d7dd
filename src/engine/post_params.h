#pragma once
// The values of an article's publish parameters, from their templates.
#include "rules/template.h"
#include "store/records.h"

namespace gw::engine {

// What the data references of the article resolve to: its list data, and the values of the
// data items marked for publishing.
rules::ArticleRefs ArticleRefsOf(const store::ArticleJob& article);

// Sets the value of every publish parameter whose template is not empty.
void BuildPostParams(store::ArticleJob& article, const rules::LocalTime& now = rules::CurrentLocalTime(),
                     rules::RandomEngine& random = rules::ProcessRandom(), const rules::MatchHooks& hooks = {});

}  // namespace gw::engine
