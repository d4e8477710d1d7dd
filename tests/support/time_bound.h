#pragma once
// A time bound of a test, stretched in the builds that run many times slower (sanitizers,
// no optimisation). The bounds only catch a routine that went quadratic or stalled.
#include <chrono>

namespace gwtest {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
inline constexpr int kSlowdown = 8;
#else
inline constexpr int kSlowdown = 1;
#endif

template <typename Rep, typename Period>
constexpr auto Generous(std::chrono::duration<Rep, Period> bound) {
    return bound * kSlowdown;
}

}  // namespace gwtest
