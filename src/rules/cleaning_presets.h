/*
 * A constant table for the cleaning group editor's preset menu. Each CleaningPreset pairs a
 * caption with a span over one of the static find arrays in the presets namespace, so the entries
 * hold views into string literals and nothing is owned or copied. kDefault repeats the finds of
 * the consecutive menu entries from the iframe filter to the event-script filter, in their menu
 * order. It leaves out the all-tags, whole-table and whole-div presets.
 */
#pragma once
// The preset rules of the cleaning group editor's menu 预设整理规则. Each find text becomes one
// rule with an empty replacement, so what it matches is deleted.
#include <span>
#include <string_view>

namespace gw::rules {

// The caption is the menu text; finds lists one rule per element, in the order the rules run.
struct CleaningPreset {
    std::string_view caption;
    std::span<const std::string_view> finds;
};

namespace presets {
// A single rule from any < to the following >, which removes every tag but keeps the text between
// tags.
inline constexpr std::string_view kAllTags[] = {"<<%var%>>"};
inline constexpr std::string_view kIframe[] = {"<iframe<%var%></iframe>"};
inline constexpr std::string_view kScript[] = {"<script<%var%></script>"};
inline constexpr std::string_view kSelect[] = {"<select<%var%></select>"};
inline constexpr std::string_view kInput[] = {"<input<%var%>>"};
inline constexpr std::string_view kTextarea[] = {"<textarea<%var%></textarea>"};
inline constexpr std::string_view kObject[] = {"<object<%var%></object>"};
inline constexpr std::string_view kForm[] = {"<form<%var%></form>"};
// Any opening or closing tag whose name starts with t, such as <tr>, <td> and </table>. These are
// tags only, unlike kTables, which removes a whole table with its content.
inline constexpr std::string_view kTableTags[] = {"<t<%var%>>", "</t<%var%>>"};
inline constexpr std::string_view kDivTags[] = {"<div<%var%>>", "</div>"};
inline constexpr std::string_view kLinks[] = {"<a<%var%>>", "</a>"};
inline constexpr std::string_view kFontTags[] = {"<font<%var%>>", "</font>"};
// Only a double-quoted attribute whose name starts with on and that follows a space. A
// single-quoted or unquoted handler is not matched.
inline constexpr std::string_view kEventScripts[] = {" on<%var%>=\"<%var%>\""};
inline constexpr std::string_view kTables[] = {"<table<%var%></table>"};
inline constexpr std::string_view kDivs[] = {"<div<%var%></div>"};
// 过滤Iframe through 过滤事件脚本, in that order.
inline constexpr std::string_view kDefault[] = {
    "<iframe<%var%></iframe>", "<script<%var%></script>", "<select<%var%></select>",
    "<input<%var%>>",          "<textarea<%var%></textarea>", "<object<%var%></object>",
    "<form<%var%></form>",     "<t<%var%>>",                  "</t<%var%>>",
    "<div<%var%>>",            "</div>",                      "<a<%var%>>",
    "</a>",                    "<font<%var%>>",               "</font>",
    " on<%var%>=\"<%var%>\"",
};
}  // namespace presets

// The menu entries in their order.
inline constexpr CleaningPreset kCleaningPresets[] = {
    {"过滤全部Html标记", presets::kAllTags},
    {"过滤Iframe", presets::kIframe},
    {"过滤script脚本", presets::kScript},
    {"过滤select选单", presets::kSelect},
    {"过滤输入框1", presets::kInput},
    {"过滤输入框2", presets::kTextarea},
    {"过滤object对象", presets::kObject},
    {"过滤form表单", presets::kForm},
    {"过滤表格标记", presets::kTableTags},
    {"过滤层标记", presets::kDivTags},
    {"过滤所有链接", presets::kLinks},
    {"过滤字样式", presets::kFontTags},
    {"过滤事件脚本", presets::kEventScripts},
    {"过滤表格", presets::kTables},
    {"过滤层", presets::kDivs},
    {"默认整理规则", presets::kDefault},
};

}  // namespace gw::rules
