// Timing of the anchors a benchmark is compared with in the same run.
#pragma once

#include <algorithm>
#include <chrono>

namespace nesu::bench {

// The shortest time per call of `fn`, in seconds, over a few rounds of
// calls that each last about `round_seconds`.
template <class F>
double SecondsPerCall(F&& fn, double round_seconds = 0.01, int rounds = 5) {
    using Clock = std::chrono::steady_clock;
    // Calibrate how many calls fill a round.
    long calls = 1;
    for (;;) {
        const auto start = Clock::now();
        for (long i = 0; i < calls; ++i) fn();
        const double spent = std::chrono::duration<double>(Clock::now() - start).count();
        if (spent >= round_seconds / 4 || calls > (1L << 30)) break;
        calls *= 2;
    }
    calls *= 4;
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (long i = 0; i < calls; ++i) fn();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / calls);
    }
    return best;
}

}  // namespace nesu::bench
