// The real clock: the system's monotonic clock for the millisecond clock,
// the counter (nanoseconds) and the frame pacer, and the local time zone
// for the date and time.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace nesu::platform {

class SystemClock : public Clock {
public:
    uint32_t Milliseconds() override;
    uint64_t Counter() override;
    uint64_t CounterFrequency() override { return 1000000000u; }
    LocalDateTime LocalTime() override;
    void WaitForNextFrame() override;

private:
    uint64_t next_tick_ = 0;  // monotonic nanoseconds of the next frame tick
};

}  // namespace nesu::platform
