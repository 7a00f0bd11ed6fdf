// Time: the millisecond clock, the high-resolution counter, the local date
// and time, and the frame pacer.
//
// The millisecond clock is a u32 that wraps every 49.7 days; everything
// that measures with it subtracts modulo 2^32. The counter is a u64 with
// its frequency beside it. The frame pacer is called by the frame loop once
// per frame, outside the timed drawing, and waits until the next frame tick:
// frames come every kFramePeriodMicros (1/60 s, never shorter than the
// key-repeat tick of 0.016666668 s). The gtk backend sleeps on the system's
// monotonic clock; the headless backend has a virtual clock that advances by
// exactly one frame period per pacer call and never sleeps.
#pragma once

#include <cstdint>

namespace nesu::platform {

inline constexpr uint32_t kFramePeriodMicros = 16667;

// A local date and time with the fields a save stores. `dayOfWeek` counts
// from Sunday (0) to Saturday (6); `month` and `day` count from 1.
struct LocalDateTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};
static_assert(sizeof(LocalDateTime) == 16, "eight 16-bit fields, in the order saves keep them");

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, modulo 2^32.
    virtual uint32_t Milliseconds() = 0;
    // The high-resolution counter and its ticks per second.
    virtual uint64_t Counter() = 0;
    virtual uint64_t CounterFrequency() = 0;
    // The local date and time now (a fixed value in headless runs).
    virtual LocalDateTime LocalTime() = 0;
    // Waits until the next frame tick. When a frame took longer than its
    // period, returns at once and starts counting from now (late frames are
    // not made up for by shorter ones).
    virtual void WaitForNextFrame() = 0;
};

// The local date and time of a calendar moment given in seconds since
// 1970-01-01 00:00 UTC and milliseconds, in the process's time zone.
LocalDateTime ToLocalDateTime(int64_t seconds, int milliseconds);

// Whether a debugger (any tracer) is attached to this process.
bool IsDebuggerAttached();

}  // namespace nesu::platform
