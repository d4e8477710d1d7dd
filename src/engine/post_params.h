#pragma once
// The values of an article's publish parameters, from their templates.
#include "rules/template.h"
#include "store/records.h"

namespace gw::engine {

// What the data references of the article resolve to: its list data, and the values of the
// data items marked for publishing. The result views the article's texts: it is good while the
// article and those texts are.
rules::ArticleRefs ArticleRefsOf(const store::ArticleJob& article);
rules::ArticleRefs ArticleRefsOf(const store::ArticleJob&& article) = delete;

// Sets the value of every publish parameter whose template is not empty.
void BuildPostParams(store::ArticleJob& article, const rules::LocalTime& now = rules::CurrentLocalTime(),
                     rules::RandomEngine& random = rules::ProcessRandom(), const rules::MatchHooks& hooks = {});

}  // namespace gw::engine
