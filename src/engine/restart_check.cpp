/*
 * Reads the two restart thresholds from the INI file and decides, at each check, whether the
 * failure count or the running time has passed one of them.
 */
#include "engine/restart_check.h"

#include "store/ini_file.h"

namespace gw::engine {

RestartLimits ReadRestartLimits(const std::filesystem::path& ini) {
    return RestartLimits{store::IniReadInteger(ini, "base", "accerr", 0), store::IniReadInteger(ini, "base", "reboot", 0)};
}

bool RestartDue(const EngineState& state, const RestartLimits& limits, std::int64_t running_ms) {
    if (!state.AutoMode) return false;
    if (limits.accerr > 0 && state.FailCount >= limits.accerr) return true;
    // Example: reboot 2 is due after 7,200,000 ms; the product is computed in 64 bits.
    return limits.reboot > 0 && running_ms > static_cast<std::int64_t>(limits.reboot) * 3'600'000;
}

}  // namespace gw::engine
