// Timing of the anchors a benchmark is compared with in the same run.
#pragma once

#include <algorithm>
#include <chrono>

namespace nesu::bench {

// How many calls of `fn` fill a round of about `round_seconds`.
template <class F>
long CallsPerRound(F&& fn, double round_seconds) {
    using Clock = std::chrono::steady_clock;
    long calls = 1;
    for (;;) {
        const auto start = Clock::now();
        for (long i = 0; i < calls; ++i) fn();
        const double spent = std::chrono::duration<double>(Clock::now() - start).count();
        if (spent >= round_seconds / 4 || calls > (1L << 30)) break;
        calls *= 2;
    }
    return calls * 4;
}

// The time per call of one round of `calls` calls, in seconds.
template <class F>
double SecondsPerCallOfRound(F&& fn, long calls) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) fn();
    return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(calls);
}

// The shortest time per call of `fn`, in seconds, over a few rounds of
// calls that each last about `round_seconds`.
template <class F>
double SecondsPerCall(F&& fn, double round_seconds = 0.01, int rounds = 5) {
    const long calls = CallsPerRound(fn, round_seconds);
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) best = std::min(best, SecondsPerCallOfRound(fn, calls));
    return best;
}

}  // namespace nesu::bench
