#include "rules/json_text.h"

namespace gw::rules {

std::string JsonText(const JsonValue& value) {
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

void AppendMember(JsonValue& object, std::string_view name, JsonValue value) {
    if (!object.is_object()) object = JsonValue::object();
    // The ordered object is a list of members: appending keeps a repeated name.
    object.get_ref<JsonValue::object_t&>().emplace_back(std::string(name), std::move(value));
}

}  // namespace gw::rules
