#pragma once
// The list step: one list page of the current plan's collection rule, its new article
// addresses stored in table list as unprocessed articles.
#include <string>
#include <vector>

#include "engine/step_context.h"
#include "rules/types.h"
#include "store/records.h"

namespace gw::engine {

// One accepted list entry.
struct ListEntry {
    std::string link;
    std::string title;
    std::string litpic;
    std::string paras;
};

// Works on CurrentPlanId. True when the run went through to storing (even when nothing new was
// stored); false when it ended early, failed or was stopped. A database error is logged as a
// warning and stops the step.
bool CollectList(StepContext& ctx);

// The accepted entries of the matches, in the order they are taken (sort, getall, getnum), with
// addresses composed and completed against the list page and the title filters applied.
std::vector<ListEntry> ListEntries(const rules::CaptureMatches& matches, const store::CollectionRule& rule,
                                   const store::IntermediateRule& key, const std::string& list_url);

// An address completed against the page it was found on: a leading "/" takes the page's site
// root, an address without scheme that is no local path the page's folder.
std::string CompleteAddress(const std::string& address, const std::string& page_url);

// The address composed from a template with <%name%> tags and completed against the page: a
// leading "/" takes the page's site root, an address without scheme and no local path its folder.
std::string ComposeAddress(const std::string& address_template, const std::vector<rules::NamedCapture>& captures,
                           const std::string& page_url);

}  // namespace gw::engine
