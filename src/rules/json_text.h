#pragma once
// JsonText: the JSON the tools print, written by nlohmann-json. Objects keep the order their
// members were added in (and a repeated form field stays repeated); bytes that are not UTF-8
// become U+FFFD, so the output is always valid JSON whatever a page or a form carried.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace gw::rules {

using JsonValue = nlohmann::ordered_json;

// One line, no spaces, non-ASCII characters as they are.
std::string JsonText(const JsonValue& value);

// Adds a member even when the name is already there (a form may repeat a field).
void AppendMember(JsonValue& object, std::string_view name, JsonValue value);

}  // namespace gw::rules
