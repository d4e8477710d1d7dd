#pragma once
// What every engine step works with: the front end, the flags, the database, the settings of
// the run and the transfer control the network layer reads.
#include "engine/engine_host.h"
#include "engine/engine_state.h"
#include "net/fetch.h"
#include "net/ftp_upload_worker.h"
#include "net/transfer_control.h"
#include "net/translate.h"
#include "store/connection.h"
#include "store/settings.h"

namespace gw::engine {

class SynonymWorker;

struct StepContext {
    StepContext(EngineHost& host, EngineState& state, store::Connection& db, const store::Settings& settings);
    StepContext(const StepContext&) = delete;
    StepContext& operator=(const StepContext&) = delete;

    net::NetContext Net() { return net::NetContext{settings, control}; }

    EngineHost& host;
    EngineState& state;
    store::Connection& db;
    const store::Settings& settings;
    net::TransferControl control;
    // The synonym worker of the front end, which lives as long as it does; without one the
    // rewrite runs on the engine thread.
    SynonymWorker* synonym_worker = nullptr;
    // The upload worker of the front end; without one an upload starts a worker for itself.
    net::FtpUploadWorker* ftp_worker = nullptr;
    // Where the translation services answer; an empty address is never contacted.
    net::TranslationServices translation;
    // The last exchange with the target's interface file for the article itself (the duplicate
    // check or the post, not a reply) failed for a passing reason: no answer (a network error,
    // a time-out, a closed connection) or a 5xx status. Such a failure is tried again later.
    bool target_unreachable = false;
    // The article's post went out but no whole answer came back (a time-out, a connection
    // closed or cut): the target may have published it. Without a duplicate check to ask it,
    // such a failure is not tried again.
    bool post_may_have_landed = false;
    // The work log has said why a value of the article came back untranslated; once is enough.
    bool untranslated_noted = false;
};

// The transfer callbacks of every exchange the engine starts: they keep the front end alive,
// reset IdleSeconds and abort on StopFlag or NetTimedOut (through the flags they point to).
net::TransferControl MakeTransferControl(EngineHost& host, EngineState& state);

}  // namespace gw::engine
