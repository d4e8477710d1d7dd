#include "engine/step_context.h"

namespace gw::engine {

net::TransferControl MakeTransferControl(EngineHost& host, EngineState& state) {
    net::TransferControl control;
    control.stop = &state.StopFlag;
    control.timed_out = &state.NetTimedOut;
    control.net_busy = &state.NetBusy;
    control.idle_seconds = &state.IdleSeconds;
    control.ftp_sessions = &state.FtpSessions;
    control.pump = [&host] { host.Pump(); };
    control.status = [&host](const std::string& text) { host.SetStatusText(text); };
    control.progress = [&host](int percent) { host.SetProgress(percent); };
    control.warn = [&host](const std::string& text) { host.WriteLog(Pane::Info, text, Colour::purple); };
    return control;
}

StepContext::StepContext(EngineHost& host_, EngineState& state_, store::Connection& db_,
                         const store::Settings& settings_)
    : host(host_), state(state_), db(db_), settings(settings_), control(MakeTransferControl(host_, state_)) {}

}  // namespace gw::engine
