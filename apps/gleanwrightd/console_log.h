#pragma once
// How gleanwrightd writes the panes on a console: which panes, how long a pane text may be, and
// the line form for a terminal, a log file or the journal.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/engine_host.h"

namespace gleanwrightd {

// Gleanwright.ini, section [log]: panetextmax, the characters kept of a text written to a pane
// other than Info (page sources, item values); 0 keeps everything.
inline constexpr const char* kLogSection = "log";
inline constexpr const char* kPaneTextMaxKey = "panetextmax";
inline constexpr int kDefaultPaneTextMax = 2000;

struct ConsoleLogOptions {
    // The panes written besides Info.
    std::set<gw::engine::Pane> panes;
    std::size_t pane_text_max = kDefaultPaneTextMax;
    // ANSI colours (standard output is a terminal).
    bool colour = false;
    // Under systemd (JOURNAL_STREAM set): a level prefix such as "<3>" instead of the time, which
    // the journal adds itself.
    bool journal = false;
    // One of several workers: its name ("w2") goes before each line's tag, "[w2 info]".
    std::string worker;
};

// The panes of a --panes list: "all", or pane names separated by commas (info, codeview,
// codeview_fx, codeview_post, codeview_result); nothing for an unknown name.
std::optional<std::set<gw::engine::Pane>> ParsePaneList(std::string_view list);

// The text cut at max characters, with a note of how many were left out; unchanged when max is 0
// or the text is not longer.
std::string CutPaneText(std::string_view text, std::size_t max);

// The journal level of a line: errors 3, warnings 4, the work log 6, the other panes 7.
int JournalLevel(gw::engine::Pane pane, gw::engine::Colour colour);

// True for a line that holds nothing but a log time ("yyyy-mm-dd hh:nn:ss"): the console puts
// its own time in front of every line.
bool IsTimeLine(std::string_view line);

}  // namespace gleanwrightd
