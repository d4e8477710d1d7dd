#include "rules/random.h"

#include <chrono>

namespace gw::rules {

// Per thread, so the synonym worker and the engine never share a generator's state.
RandomEngine& ProcessRandom() {
    thread_local RandomEngine engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(),
                           static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
        return RandomEngine(seed);
    }();
    return engine;
}

}  // namespace gw::rules
