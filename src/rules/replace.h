#pragma once
// Regular-expression replacement with the full replacement syntax ($n, \n, ${name}, \g<name>,
// $&, $`, $', $+, $_, $$, \Un, \Ln, \Fn, \In).
#include <functional>
#include <string>
#include <string_view>

#include "rules/types.h"

namespace gw::rules {

class RegexSearch;

// The subject with the first (or every) match replaced. With use_backreferences off the
// replacement is inserted literally. An empty pattern, a pattern that does not compile or a
// search that hits its limits leaves the subject unchanged (and warns): a value is never erased
// by a failure.
std::string RegexReplace(std::string_view subject, std::string_view pattern, std::string_view replacement,
                         bool use_backreferences, bool all, const MatchHooks& hooks = {});

// The same walk for callers that expand the replacement syntax themselves (cleaning rules):
// next_replacement gives the template for each match afresh, which is then expanded as is.
std::string RegexReplaceEach(std::string_view subject, std::string_view pattern,
                             const std::function<std::string()>& next_replacement, bool all,
                             const MatchHooks& hooks = {});

// A replacement template expanded for the current match of a search.
std::string ExpandReplacement(std::string_view replacement, const RegexSearch& search);

}  // namespace gw::rules
