/*
 * Writes a caught step exception to the Info pane: std::bad_alloc also sets OutOfMemory and
 * StopFlag so the run ends; other errors become a red warning.
 */
#include "engine/step_failure.h"

#include <new>
#include <string>

namespace gw::engine {

void ReportStepException(EngineHost& host, EngineState& state, const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) {
        state.OutOfMemory = true;
        state.StopFlag = true;
        host.WriteLog(Pane::Info, kOutOfMemoryLine, Colour::red);
        return;
    }
    host.WriteLog(Pane::Info, std::string("警告：") + error.what(), Colour::red);
}

}  // namespace gw::engine
