#include "engine/wait_pumping.h"

#include <chrono>
#include <thread>

namespace gw::engine {

void WaitPumping(EngineHost& host, const EngineState& state, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        host.Pump();
        if (state.StopFlag || std::chrono::steady_clock::now() >= end) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace gw::engine
