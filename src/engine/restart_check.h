#pragma once
// When the automation loop restarts the whole program: after accerr failed fetches, or after
// reboot hours of running. Both come from section base of the INI file, read at start-up; 0 is
// never.
#include <cstdint>
#include <filesystem>

#include "engine/engine_state.h"

namespace gw::engine {

struct RestartLimits {
    int accerr = 0;
    int reboot = 0;  // hours
};

RestartLimits ReadRestartLimits(const std::filesystem::path& ini);

// Only while AutoMode is on; running_ms is the time since the start.
bool RestartDue(const EngineState& state, const RestartLimits& limits, std::int64_t running_ms);

}  // namespace gw::engine
