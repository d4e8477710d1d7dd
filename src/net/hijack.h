#pragma once
// The hijack-signature test: a page replaced on its way by the network's own content.
#include <string_view>

#include "store/settings.h"

namespace gw::net {

// True when Settings.Trojancode is not empty and occurs in the text, ASCII letters compared
// without case. The signature is one string, line breaks included.
bool IsHijacked(const store::Settings& settings, std::string_view text);

}  // namespace gw::net
