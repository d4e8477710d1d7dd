/*
 * Reports a page as hijacked when the configured Trojancode signature, if set, occurs in its text.
 */
#include "net/hijack.h"

#include "rules/text.h"

namespace gw::net {

bool IsHijacked(const store::Settings& settings, std::string_view text) {
    return !settings.Trojancode.empty() && rules::FindText(settings.Trojancode, text, false) != 0;
}

}  // namespace gw::net
