#pragma once
// Small pieces every step writes into the panes with, and the text measures the steps share.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/engine_host.h"

namespace gw::engine {

// The separator under a page source or an analysis result.
inline const std::string kRuleLine(88, '=');

// The local time as the log lines show it.
std::string LogTime();
// A blank line in the pane.
void BlankLine(EngineHost& host, Pane pane);

// Length in characters (code points) of UTF-8 text.
std::size_t CharacterCount(std::string_view text);
// The first count characters.
std::string CutCharacters(std::string_view text, std::size_t count);
// The first non-blank line of the list that occurs in the text, ASCII case ignored; empty when none.
std::string FirstLineFound(std::string_view text, std::string_view lines);
// True when the list has a non-blank line.
bool HasLines(std::string_view lines);

// The text with the password of every address that carries one (scheme://user:password@host)
// shown as ******. The front ends pass every log line through it: an address found in a page or
// typed into a rule must not put an account's password on the screen or into a log file.
std::string HideAddressPasswords(std::string_view text);

}  // namespace gw::engine
