#pragma once
// Fetching a page of a collection rule: the attempts of the settings, the rule's access delay,
// cookies and switches, decoding, and the re-fetch of a hijacked page.
#include <functional>
#include <string>

#include "engine/step_context.h"
#include "store/records.h"

namespace gw::engine {

enum class PageFetch { ok, failed, stopped };

// before_attempt runs right before every request (after the delay). Every failed attempt writes
// its cause ("原因：" + the reason) to the work log, and between attempts the retry line follows. On ok the address is the final one and text the decoded page
// (possibly empty); the caller reports a failure in its own words.
PageFetch FetchRulePage(StepContext& ctx, const store::CollectionRule& rule, std::string& address,
                        const std::string& referrer, const std::function<void()>& before_attempt, std::string& text);

}  // namespace gw::engine
