#pragma once
// Restart mode: wait for the main program to end, then start it again.
#include <functional>
#include <string>

#include "updater/command_line.h"

namespace gw::updater {

// Where gwrs's lines go: the update window's log, or standard output in the headless form.
using UpdaterLog = std::function<void(const std::string& line)>;

// Waits for command.process_id to end when it still runs the main program, then starts the
// main program with RestartArguments, by an argument list and never through a shell. False (with
// a line in the log) when there is no main program or it could not be started.
bool RunRestart(const UpdaterCommand& command, const UpdaterLog& log);

}  // namespace gw::updater
