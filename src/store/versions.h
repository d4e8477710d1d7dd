#pragma once
// Dotted version texts such as base.softver ("2.4.12") and the versions of the update list.
#include <string_view>

namespace gw::store {

// 1 when a is the higher version, -1 when b is, 0 when they are equal. Versions have four
// decimal components ("2.5" equals "2.5.0.0"; text after the fourth dot is ignored). A component
// that is not a decimal number (empty, letters, "-1") turns the comparison into one of the two
// whole texts as bytes, so the empty text is lower than every version.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace gw::store
