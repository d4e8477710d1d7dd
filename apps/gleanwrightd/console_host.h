#pragma once
// The engine's front end on a console: log lines on standard output, each with its pane's tag
// and, on a terminal, its colour; message boxes on standard error.
#include <csignal>

#include "engine/engine_host.h"
#include "engine/engine_state.h"

namespace gleanwrightd {

class ConsoleHost : public gw::engine::EngineHost {
public:
    // stop_signal is set by the signal handlers; Pump turns it into StopFlag.
    ConsoleHost(gw::engine::EngineState& state, const volatile std::sig_atomic_t& stop_signal, bool colour);

    void WriteLog(gw::engine::Pane pane, const std::string& text, gw::engine::Colour colour) override;
    void Pump() override;
    void ShowMessage(const std::string& text) override;
    void SetStatusText(const std::string& text) override;

private:
    gw::engine::EngineState& state_;
    const volatile std::sig_atomic_t& stop_signal_;
    bool colour_;
};

}  // namespace gleanwrightd
