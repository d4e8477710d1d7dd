#include "engine/synonym_worker.h"

#include <utility>

#include "rules/synonyms.h"

namespace gw::engine {

SynonymWorker::SynonymWorker(std::uint32_t seed) : random_(seed), thread_([this] { Run(); }) {}

SynonymWorker::~SynonymWorker() {
    abort_.store(true, std::memory_order_relaxed);
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SynonymWorker::Start(SynonymJob request) {
    {
        std::lock_guard lock(mutex_);
        record_ = std::move(request);
        abort_.store(false, std::memory_order_relaxed);
        done_.store(false, std::memory_order_release);
        pending_ = true;
    }
    wake_.notify_one();
}

std::string SynonymWorker::TakeResult() {
    std::lock_guard lock(mutex_);
    std::string text = std::move(record_.text);
    record_ = SynonymJob{};
    return text;
}

void SynonymWorker::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return pending_ || quit_; });
        if (quit_) return;
        pending_ = false;
        try {
            record_.text = rules::RewriteText(record_.text, record_.synlist, record_.level, random_, &abort_);
        } catch (const std::exception&) {
            // Out of memory on a huge text: the text stays as it came, and the engine goes on.
        }
        lock.unlock();
        done_.store(true, std::memory_order_release);
        lock.lock();
    }
}

}  // namespace gw::engine
