#pragma once
// The random source of random picks, positions and table reductions.
#include <random>

namespace gw::rules {

using RandomEngine = std::mt19937;

// This thread's generator, seeded once from the system's entropy source. Tests pass a generator
// of their own, seeded, wherever a routine takes one.
RandomEngine& ProcessRandom();

}  // namespace gw::rules
