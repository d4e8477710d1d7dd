#pragma once
// Whether a list entry is already in table list, by the plan's duplicate mode (chkmode 0 link,
// 1 title, 2 both; others check nothing) and, with selfchk, among the plan's own rows only.
#include <string>

#include "store/connection.h"
#include "store/records.h"

namespace gw::engine {

// False when the mode checks nothing. Throws StoreError when the query fails.
bool IsListedArticle(store::Connection& db, const store::PlanRecord& plan, const std::string& link,
                     const std::string& title);

}  // namespace gw::engine
