#pragma once
// Paging of articles: the further pages of the paging page, found by their links (collection
// mode) or built from a number range (logic mode), add their values to the items with the
// paging option. Paging never fails the article: errors end it and the values found so far stay.
#include <string>
#include <vector>

#include "engine/step_context.h"
#include "store/records.h"

namespace gw::engine {

void CollectPaging(StepContext& ctx, store::ArticleJob& article);

// The logic mode's addresses: the template with <%step%> counted from start to end (either
// way) by step, zero-padded to the start's width counting up and to the end's counting down;
// the first address stays first and each address occurs once. More than max_count addresses
// set too_many and end the list.
std::vector<std::string> LogicPagingList(const std::string& first, const std::string& url_template,
                                         const std::string& start, const std::string& end, std::int64_t step,
                                         std::size_t max_count, bool& too_many);

}  // namespace gw::engine
