#pragma once
// The synonym worker (伪原创): rewrites one text at a time on a thread of its own, so a long
// table never freezes the front end. It never touches the database or the host.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "rules/random.h"

namespace gw::engine {

// The hand-over record: written by the engine only while the worker is idle, read back only
// once the worker is done.
struct SynonymJob {
    std::string text;
    std::string synlist;
    std::int32_t level = 0;  // paragraph shuffle strength
};

class SynonymWorker {
public:
    // The thread starts idle and waits for its first request.
    explicit SynonymWorker(std::uint32_t seed = std::random_device{}());
    // Cuts a running request short and ends the thread.
    ~SynonymWorker();
    SynonymWorker(const SynonymWorker&) = delete;
    SynonymWorker& operator=(const SynonymWorker&) = delete;

    // Hands a request over and wakes the worker. Only while done() is true.
    void Start(SynonymJob request);
    // True when no request runs: before the first one and after each one has finished.
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Asks the running request to stop at its next check; what is done so far is kept.
    void Abort() { abort_.store(true, std::memory_order_relaxed); }
    // The rewritten text of the finished request; empties the record. Only while done() is true.
    std::string TakeResult();

private:
    void Run();

    std::mutex mutex_;  // guards record_, pending_ and quit_; held for the whole of a request
    std::condition_variable wake_;
    SynonymJob record_;
    bool pending_ = false;
    bool quit_ = false;
    std::atomic<bool> done_{true};
    std::atomic<bool> abort_{false};
    rules::RandomEngine random_;
    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace gw::engine
