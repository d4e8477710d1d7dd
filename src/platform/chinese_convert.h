#pragma once
// Simplified and traditional Chinese, character by character, on OpenCC's character tables
// (STCharacters, TSCharacters) without its phrase tables: each character maps on its own, as
// the system mapping of the platform the rules were written for did.
#include <optional>
#include <string>
#include <string_view>

namespace gw::platform {

// UTF-8 in, UTF-8 out. Nothing when the tables cannot be loaded (the reason in error).
std::optional<std::string> SimplifiedToTraditional(std::string_view text, std::string* error = nullptr);
std::optional<std::string> TraditionalToSimplified(std::string_view text, std::string* error = nullptr);

}  // namespace gw::platform
