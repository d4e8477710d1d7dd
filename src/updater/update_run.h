#pragma once
// The update modes (1 automatic, 2 asked for by the program, 3 started by hand) without a
// window: read the list, show what is new, install it, record the version and start the main
// program again.
#include <filesystem>
#include <functional>
#include <string>

#include "updater/command_line.h"
#include "updater/restart.h"

namespace gw::updater {

struct UpdateRunHooks {
    UpdaterLog log;                                    // the log lines
    std::function<void(const std::string&)> status;   // the status message (Lab_msg)
};

// True when the update was installed or there was none; the lines say what happened.
bool RunUpdate(const UpdaterCommand& command, const std::filesystem::path& folder, const UpdateRunHooks& hooks);

}  // namespace gw::updater
