#pragma once
// What the text commands share: number options and warnings on standard error.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "rules/types.h"

namespace gwtool {

// A whole number written in decimal digits only.
inline std::optional<std::uint64_t> ParseNumber(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

inline gw::rules::MatchHooks StderrWarnings() {
    gw::rules::MatchHooks hooks;
    hooks.warn = [](const std::string& text) { std::cerr << "gwtool: warning: " << text << '\n'; };
    return hooks;
}

}  // namespace gwtool
