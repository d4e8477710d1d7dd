/*
 * Gathers what an article's publish templates may reference, its list data and its published item
 * values, then expands each non-empty parameter template into that parameter's value.
 */
#include "engine/post_params.h"

namespace gw::engine {

rules::ArticleRefs ArticleRefsOf(const store::ArticleJob& article) {
    rules::ArticleRefs refs;
    refs.listlink = article.listlink;
    refs.link = article.link;
    refs.title = article.stored_title;
    refs.litpic = article.litpic;
    refs.paras = article.paras;
    for (const store::DataItem& item : article.items)
        if (item.published) refs.items.emplace_back(item.name, item.value);
    return refs;
}

void BuildPostParams(store::ArticleJob& article, const rules::LocalTime& now, rules::RandomEngine& random,
                     const rules::MatchHooks& hooks) {
    const rules::ArticleRefs refs = ArticleRefsOf(article);
    // A parameter with an empty template keeps the value it already had.
    for (store::PublishParam& param : article.post_params)
        if (!param.value_template.empty())
            param.value = rules::ExpandPostTemplate(refs, param.value_template, now, random, hooks);
}

}  // namespace gw::engine
