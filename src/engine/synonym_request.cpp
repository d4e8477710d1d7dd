#include "engine/synonym_request.h"

#include <chrono>
#include <thread>

#include "engine/wait_pumping.h"
#include "rules/text.h"

namespace gw::engine {

std::string RunSynonymRequest(EngineHost& host, EngineState& state, int readtimeout, SynonymWorker& worker,
                              const std::string& text, const std::string& synlist, int level) {
    if (rules::TrimBlanks(text).empty() || rules::TrimBlanks(synlist).empty()) return text;

    state.IdleSeconds = 0;
    state.NetBusy = true;
    state.NetTimedOut = false;
    worker.Start(SynonymJob{text, synlist, level});
    while (!worker.done() && state.IdleSeconds <= readtimeout && !state.StopFlag) WaitPumping(host, state, 20);

    if (!worker.done()) {
        worker.Abort();
        // The worker checks the flag between table entries and between moves, so this is short;
        // the record is read only once it is done.
        while (!worker.done()) {
            host.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (state.StopFlag) {
            host.WriteLog(Pane::Info, "状态：运行中止", Colour::red);
        } else {
            host.WriteLog(Pane::Info, "状态：伪原创超时", Colour::blue);
        }
    }
    state.NetBusy = false;
    state.NetTimedOut = false;
    state.IdleSeconds = 0;
    return worker.TakeResult();
}

}  // namespace gw::engine
