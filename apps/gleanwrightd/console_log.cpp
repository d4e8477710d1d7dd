/*
 * Turns console log options into values and checks: a --panes list into a set of panes, a long
 * pane text into a shortened copy with a count of what was dropped, a pane and colour into a
 * journal level, and a line into a yes or no on being a bare log time. The functions share no
 * state.
 */
#include "console_log.h"

#include <cctype>

#include "engine/work_log.h"

namespace gleanwrightd {

using gw::engine::Colour;
using gw::engine::Pane;

// Names must match exactly. A repeated name is inserted once, and a trailing comma is accepted
// ("info," gives {info}). An empty name in the middle ("info,,codeview"), any unknown name, or an
// empty list gives nullopt.
std::optional<std::set<Pane>> ParsePaneList(std::string_view list) {
    static constexpr std::pair<std::string_view, Pane> kNames[] = {
        {"info", Pane::Info},
        {"codeview", Pane::codeview},
        {"codeview_fx", Pane::codeview_fx},
        {"codeview_post", Pane::codeview_post},
        {"codeview_result", Pane::codeview_result},
    };
    std::set<Pane> panes;
    if (list == "all") {
        for (const auto& [name, pane] : kNames) panes.insert(pane);
        return panes;
    }
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        bool known = false;
        for (const auto& [pane_name, pane] : kNames) {
            if (name == pane_name) {
                panes.insert(pane);
                known = true;
            }
        }
        if (!known) return std::nullopt;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    if (panes.empty()) return std::nullopt;
    return panes;
}

// max counts characters, not bytes. Example: a text of 2500 characters with max 2000 keeps the
// first 2000 and ends with " ... [500 more characters left out]".
std::string CutPaneText(std::string_view text, std::size_t max) {
    // A byte count at or under the limit cannot hold more characters than that.
    if (max == 0 || text.size() <= max) return std::string(text);
    const std::size_t characters = gw::engine::CharacterCount(text);
    if (characters <= max) return std::string(text);
    return gw::engine::CutCharacters(text, max) + " ... [" + std::to_string(characters - max) +
           " more characters left out]";
}

// Colour outranks the pane, so a red codeview line is level 3.
int JournalLevel(Pane pane, Colour colour) {
    if (colour == Colour::red) return 3;
    if (colour == Colour::purple) return 4;
    return pane == Pane::Info ? 6 : 7;
}

// The line must have exactly 19 characters: a digit wherever the shape has 'd', and the same '-',
// ' ' or ':' elsewhere.
bool IsTimeLine(std::string_view line) {
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (line.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) return false;
    }
    return true;
}

}  // namespace gleanwrightd
