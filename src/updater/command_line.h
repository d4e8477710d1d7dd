#pragma once
// gwrs's command line: mode, the main program's process id, its command line, the update
// channel and the arguments for its next start, as five arguments.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::updater {

enum UpdaterMode { RestartMode = 0, AutoUpdateMode = 1, ProgramUpdateMode = 2, ByHandMode = 3 };

// What gwrs was asked to do.
struct UpdaterCommand {
    int mode = ByHandMode;
    long long process_id = 0;                     // 0: none known
    std::string main_program;                     // the main program's path
    std::vector<std::string> main_arguments;      // its arguments when it was started
    std::string channel;                          // empty: read from the INI
    std::vector<std::string> next_arguments;      // the arguments the restart asks for ("/auto")
};

// Elements written each in double quotes (a doubled quote inside stands for one) or as bare
// words, separated by blanks.
std::vector<std::string> SplitQuotedList(std::string_view text);

// argv without the program itself. Three arguments or fewer: started by hand (mode 3).
// Nothing when the mode or the process id is not a number.
std::optional<UpdaterCommand> ParseUpdaterCommand(const std::vector<std::string>& arguments);

// The arguments the main program is started with again: those it had, but "/auto" only when the
// restart asks for it, so a restart keeps its folder and options and resumes automatic work only
// when that was running.
std::vector<std::string> RestartArguments(const UpdaterCommand& command);

}  // namespace gw::updater
