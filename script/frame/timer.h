// A stopwatch on the platform's millisecond clock. Elapsed times are taken
// modulo 2^32, so they come out right across the clock's wrap.
#pragma once

#include <cstdint>

namespace nesu {

struct Timer {
    uint32_t start = 0;

    // Stores and returns the time now.
    uint32_t Start();
    // Whether at least `ms` milliseconds have passed since Start.
    bool IsElapsed(uint32_t ms) const;
};

}  // namespace nesu
