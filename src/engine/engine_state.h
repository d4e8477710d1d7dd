#pragma once
// The engine's process-wide flags. Everything runs on the engine's one thread, except
// IdleSeconds, which the upload worker also resets.
#include <atomic>
#include <string>

namespace gw::engine {

struct EngineState {
    // A stop was asked for: every wait and network point ends early while it is set.
    bool StopFlag = false;
    // A step runs; steps never nest.
    bool BusyFlag = false;
    // The automation loop is switched on.
    bool AutoMode = false;
    // Id of the plan being worked on, as text; empty when none.
    std::string CurrentPlanId;
    // Seconds since the last network activity.
    std::atomic<int> IdleSeconds{0};
    // A network operation (or a synonym job) runs.
    bool NetBusy = false;
    // The watchdog fired; transfers abort while it is set.
    bool NetTimedOut = false;
};

}  // namespace gw::engine
