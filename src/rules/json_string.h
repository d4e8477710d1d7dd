#pragma once
// Text as a JSON string literal, for the JSON the tools print: quotes, backslashes and control
// characters escaped, every other byte (UTF-8 included) as it is.
#include <string>

namespace gw::rules {

std::string JsonString(const std::string& text);

}  // namespace gw::rules
