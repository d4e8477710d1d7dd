#pragma once
// The engine side of a synonym request: hands a text to the worker and waits for it like a
// network exchange, so the stop button and the read time-out cut it short.
#include <string>

#include "engine/engine_host.h"
#include "engine/engine_state.h"
#include "engine/synonym_worker.h"

namespace gw::engine {

// The text rewritten with the intermediate rule's table (synword) and shuffle strength
// (psortlevel). A blank text, or a blank table (whatever the shuffle strength), comes back
// unchanged without a request. A request that runs longer than readtimeout seconds of IdleSeconds (counted up by
// the scheduler tick while the host pumps), or that a stop ends, is aborted: the part already
// rewritten is kept and the Info pane says why.
std::string RunSynonymRequest(EngineHost& host, EngineState& state, int readtimeout, SynonymWorker& worker,
                              const std::string& text, const std::string& synlist, int level);

}  // namespace gw::engine
