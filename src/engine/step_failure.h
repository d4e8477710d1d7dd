#pragma once
// What a step's catch-all writes. Running out of memory is a failure of the step and of the run
// (the daemon exits with its own status), anything else a warning with the error's text.
#include <exception>

#include "engine/engine_host.h"
#include "engine/engine_state.h"

namespace gw::engine {

inline constexpr const char* kOutOfMemoryLine = "错误：内存不足（std::bad_alloc），本步骤失败";

// Writes the line for error into the information pane; std::bad_alloc also sets OutOfMemory
// and StopFlag.
void ReportStepException(EngineHost& host, EngineState& state, const std::exception& error);

}  // namespace gw::engine
