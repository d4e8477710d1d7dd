#pragma once
// Whether a loaded plan or rule can be worked with. Each check returns 0 when it can, otherwise a
// positive code with the reason in the record's message; the first failing test wins.
#include <string_view>

#include "store/records.h"

namespace gw::store {

// 1 not found, 2 no collection rule, 3 no intermediate or no publish rule.
int ValidatePlan(PlanRecord& plan);
// 1 not found, 2 no list address, 3 no list analysis rule, 4 no collection page,
// 5 the collection pages do not lead from the list to the items (this message wins).
int ValidateCollectRule(CollectionRule& rule, std::string_view plan_name);
// 1 not found.
int ValidateKeyRule(IntermediateRule& rule, std::string_view plan_name);
// 1 not found, 2 no publish address, 3 no title parameter, 4 separate replies without an address.
int ValidatePostRule(PublishRule& rule, std::string_view plan_name);

}  // namespace gw::store
