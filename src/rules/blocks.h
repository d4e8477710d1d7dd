#pragma once
// Block text: several named texts in one column, each <@name@>text<@/name@>.
#include <string>
#include <string_view>
#include <vector>

namespace gw::rules {

// Content of the first block with that name (compared without case), or empty.
std::string ExtractBlock(std::string_view name, std::string_view text);
// Name in the first <@name@>, or empty.
std::string FirstBlockName(std::string_view text);
// Names and contents of every block, in order; both lists are cleared first.
void SplitBlocks(std::string_view text, std::vector<std::string>& names, std::vector<std::string>& contents);
// Removes every block of old_name and of new_name (names compared without case, taken
// literally), trims, then appends CR LF and the block new_name with value, and trims again.
std::string WriteBlock(std::string_view text, std::string_view old_name, std::string_view new_name,
                       std::string_view value);
// Removes every block of the name (compared without case, taken literally) and trims.
std::string RemoveBlock(std::string_view text, std::string_view name);
// Every "#-0-#" becomes CR LF and every "#-^-#" is removed, in the text itself, which is not
// copied when it holds neither.
void SeparatorsToLinesInPlace(std::string& text);

inline constexpr std::string_view kValueSeparator = "#-0-#";

}  // namespace gw::rules
