#pragma once
// Small text utilities every part of the rule language uses. Texts are UTF-8; case folding
// is ASCII only.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gw::rules {

// The non-empty pieces between separators (case-sensitive); the list is cleared first.
void SplitByText(std::string_view text, std::string_view separator, std::vector<std::string>& list);
// 1-based byte position of the first occurrence, or 0.
std::size_t FindText(std::string_view sub, std::string_view text, bool case_sensitive);
// Non-overlapping occurrences.
std::size_t CountText(std::string_view sub, std::string_view text, bool case_sensitive);
std::string ReplaceAllText(std::string_view source, std::string_view old_text, std::string_view new_text);
// ReplaceAllText on the text itself, which is not copied when old_text is not in it: values are
// often whole articles that hold nothing to replace.
void ReplaceAllTextInPlace(std::string& text, std::string_view old_text, std::string_view new_text);
// Folds ASCII letters only, so the bytes of Chinese characters are never taken for one another.
std::string ReplaceAllTextNoCase(std::string_view source, std::string_view old_text, std::string_view new_text);
// Removes bytes <= 32 and the full-width space U+3000 from both ends.
std::string TrimBlanks(std::string_view text);
// The same, as the part of the text that is left (no copy of a long value).
std::string_view BlankTrimmed(std::string_view text);
// Removes bytes <= 32 from both ends; a full-width space stays (it indents Chinese paragraphs).
std::string TrimControls(std::string_view text);
// Drops every tab, line feed, vertical tab, form feed and carriage return (a captured title or
// address is one line).
std::string WithoutLineControls(std::string_view text);
std::string TrimQuestionMarks(std::string_view text);
// True when one of the space-separated words (<%space%> stands for a space) occurs, any case.
bool ContainsAnyWord(std::string_view text, std::string_view words);
// Whitespace runs, U+3000 and &nbsp; become one space each.
std::string CollapseSpaces(std::string_view text);
// Removes NUL bytes and turns the UTF-8 no-break space into a plain space.
std::string CleanFetchedText(std::string_view text);
// Doubles every single quote (for the few places that still show SQL literals).
std::string SqlQuote(std::string_view text);
std::string AsciiLower(std::string_view text);
// True when text begins with prefix, ASCII letters in any case; an empty prefix begins every text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// TrimControls without a copy: the view of text between its control bytes.
std::string_view TrimControlsView(std::string_view text);

}  // namespace gw::rules
