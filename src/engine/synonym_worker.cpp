#include "engine/synonym_worker.h"

#include <utility>

#include "rules/synonyms.h"

namespace gw::engine {

Tsynthread::Tsynthread(std::uint32_t seed) : random_(seed), thread_([this] { Run(); }) {}

Tsynthread::~Tsynthread() {
    abort_.store(true, std::memory_order_relaxed);
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Tsynthread::Start(TRsynword request) {
    {
        std::lock_guard lock(mutex_);
        record_ = std::move(request);
        abort_.store(false, std::memory_order_relaxed);
        done_.store(false, std::memory_order_release);
        pending_ = true;
    }
    wake_.notify_one();
}

std::string Tsynthread::TakeResult() {
    std::lock_guard lock(mutex_);
    std::string text = std::move(record_.text);
    record_ = TRsynword{};
    return text;
}

void Tsynthread::Run() {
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
