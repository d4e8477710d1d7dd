#pragma once
// Waiting while the front end stays alive.
#include "engine/engine_host.h"
#include "engine/engine_state.h"

namespace gw::engine {

// Waits the given milliseconds, calling host.Pump() at least every 10 ms, and returns early
// as soon as StopFlag is set (also when it is set already, after one pump). A host without
// windows pumps once for a wait of up to kWindowPauseMs: such a wait only lets a window
// repaint between items, and a daemon would sleep thousands of times a run for nothing.
inline constexpr int kWindowPauseMs = 2;
void WaitPumping(EngineHost& host, const EngineState& state, int milliseconds);

}  // namespace gw::engine
