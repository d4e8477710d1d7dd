/*
 * Turns the updater's argument list into an UpdaterCommand and builds the argument list for
 * starting the main program again. ParseUpdaterCommand checks the mode and process id as whole
 * numbers and splits the main program's command line and the next-start arguments with
 * SplitQuotedList. RestartArguments later merges the two argument lists.
 */
#include "updater/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace gw::updater {

namespace {

constexpr std::string_view kAutoArgument = "/auto";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The whole text must be the number: "12 " or "+3" fail, while "-1" parses and is left to the
// caller to refuse.
std::optional<long long> WholeNumber(std::string_view text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Compares case-insensitively with the lower-case "/auto" and needs equal lengths, so "/AUTO"
// matches and "/autox" does not.
bool IsAutoArgument(const std::string& argument) {
    return std::equal(argument.begin(), argument.end(), kAutoArgument.begin(), kAutoArgument.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::vector<std::string> SplitQuotedList(std::string_view text) {
    std::vector<std::string> elements;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        std::string element;
        // An unclosed quote takes the rest of the text. Characters right after a closing quote
        // start a new element: `"a ""b"" c"d` gives `a "b" c` and `d`.
        if (text[i] == '"') {
            for (++i; i < text.size(); ++i) {
                if (text[i] != '"') {
                    element += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    element += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < text.size() && !IsBlank(text[i])) element += text[i++];
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

std::optional<UpdaterCommand> ParseUpdaterCommand(const std::vector<std::string>& arguments) {
    UpdaterCommand command;
    // With three arguments or fewer they are ignored and the default by-hand command is returned.
    if (arguments.size() <= 3) return command;
    const auto mode = WholeNumber(arguments[0]);
    const auto process_id = WholeNumber(arguments[1]);
    // The mode must lie in 0..3 and the process id must not be negative.
    if (!mode || *mode < RestartMode || *mode > ByHandMode || !process_id || *process_id < 0) return std::nullopt;
    command.mode = static_cast<int>(*mode);
    command.process_id = *process_id;
    std::vector<std::string> line = SplitQuotedList(arguments[2]);
    // An empty command line leaves main_program empty, which the restart refuses.
    if (!line.empty()) {
        command.main_program = line.front();
        command.main_arguments.assign(line.begin() + 1, line.end());
    }
    command.channel = arguments[3];
    // The fifth argument is used only when there are exactly five; with six or more,
    // next_arguments stays empty.
    if (arguments.size() == 5) command.next_arguments = SplitQuotedList(arguments[4]);
    return command;
}

// Old arguments minus "/auto", then each next argument not already present: main ["/auto","-x"]
// with next ["/auto"] gives ["-x","/auto"].
std::vector<std::string> RestartArguments(const UpdaterCommand& command) {
    std::vector<std::string> result;
    for (const std::string& argument : command.main_arguments) {
        if (!IsAutoArgument(argument)) result.push_back(argument);
    }
    for (const std::string& argument : command.next_arguments) {
        if (std::find(result.begin(), result.end(), argument) == result.end()) result.push_back(argument);
    }
    return result;
}

}  // namespace gw::updater
