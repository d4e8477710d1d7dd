#include "engine/wait_pumping.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace gw::engine {

void WaitPumping(EngineHost& host, const EngineState& state, int milliseconds) {
    // Slices of up to 10 ms keep a window fluid and a stop prompt, without waking a thousand
    // times a second through the long pauses.
    constexpr auto kSlice = std::chrono::milliseconds(10);
    if (milliseconds <= kWindowPauseMs && !host.HasWindows()) {
        host.Pump();
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        host.Pump();
        const auto now = std::chrono::steady_clock::now();
        if (state.StopFlag || now >= end) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, kSlice));
    }
}

}  // namespace gw::engine
