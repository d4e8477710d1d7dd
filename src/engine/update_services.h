#pragma once
// The update check and the restart as the automation loop and the front ends call them: the
// program's own version number, its pending restart request and gwrs in the program folder.
#include <filesystem>
#include <string>

#include "engine/scheduler.h"
#include "engine/step_context.h"
#include "net/update_check.h"

namespace gw::engine {

// Lives as long as the program's main work; the program entry reads restart once that has ended.
struct UpdateServices {
    std::filesystem::path folder;
    int product_version = 0;
    net::RestartRequest restart;
};

// Writes the network layer's lines into the Info pane.
net::LogWriter InfoLogWriter(EngineHost& host);

// The update check of a start mode (1 automatic, 2 from the program), with its arguments for the
// next start.
bool RunUpdateCheck(StepContext& ctx, UpdateServices& services, int start_mode, const std::string& arguments);

// The loop's hooks for the restart request and the occasional update check.
SchedulerHooks UpdateHooks(StepContext& ctx, UpdateServices& services);

// After the main work has ended: starts gwrs in restart mode when a restart was granted.
void StartRequestedRestart(const UpdateServices& services);

}  // namespace gw::engine
