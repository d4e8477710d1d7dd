#pragma once
// The engine's front end on a console: log lines on standard output, each with its time (or its
// level under the journal), its pane's tag and, on a terminal, its colour; only the panes asked
// for, their long texts cut; message boxes on standard error.
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <string_view>

#include "console_log.h"
#include "engine/engine_host.h"
#include "engine/engine_state.h"

namespace gleanwrightd {

class ConsoleHost : public gw::engine::EngineHost {
public:
    // stop_signal is set by the signal handlers; Pump turns it into StopFlag.
    ConsoleHost(gw::engine::EngineState& state, const volatile std::sig_atomic_t& stop_signal,
                ConsoleLogOptions options);

    bool ShowsPane(gw::engine::Pane pane) const override;
    void WriteLog(gw::engine::Pane pane, const std::string& text, gw::engine::Colour colour) override;
    void Pump() override;
    bool HasWindows() const override { return false; }
    void ShowMessage(const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void RequestClose() override { close_requested_ = true; }

    // Called from Pump once a second: the main loop's tick, and while a step runs inside that
    // tick a nested one, so the watchdog and the time windows keep counting. Never deeper.
    std::function<void()> on_second;
    // Milliseconds until Pump next calls on_second (0 when due).
    long MillisecondsToNextTick() const;
    // Called once when a stop signal is first seen, as the stop button would be.
    std::function<void()> on_stop;
    // Whether status texts are written (the start's are; the transfer states of the loop only
    // when panes were asked for).
    void ShowStatus(bool shown) { show_status_ = shown; }
    // The last line written in red to the work log since ForgetLastError: what an operator
    // wants to see as the last error of a step.
    const std::string& LastError() const { return last_error_; }
    void ForgetLastError() { last_error_.clear(); }
    // A granted restart asked for the work to end.
    bool CloseRequested() const { return close_requested_; }
    bool StopSignalled() const { return stop_signal_ != 0; }

private:
    void RememberError(std::string_view text);

    gw::engine::EngineState& state_;
    const volatile std::sig_atomic_t& stop_signal_;
    ConsoleLogOptions options_;
    bool close_requested_ = false;
    bool show_status_ = true;
    std::string last_error_;
    bool stop_seen_ = false;
    int second_depth_ = 0;
    std::chrono::steady_clock::time_point last_tick_ = std::chrono::steady_clock::now();
};

}  // namespace gleanwrightd
