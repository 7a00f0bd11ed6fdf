/*
 * Reads the kernel's clocks and paces frames. The monotonic clock feeds the millisecond value, the
 * counter and the pacer, so setting the system date moves none of them; the wall clock is read
 * just for the local date. The pacer keeps its next deadline in next_tick_ between calls.
 */
#include "platform/clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/system_clock.h"

namespace nesu::platform {

LocalDateTime ToLocalDateTime(int64_t seconds, int milliseconds) {
    time_t t = static_cast<time_t>(seconds);
    struct tm tm {};
    localtime_r(&t, &tm);
    LocalDateTime d;
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    d.year = static_cast<uint16_t>(tm.tm_year + 1900);
    d.month = static_cast<uint16_t>(tm.tm_mon + 1);
    d.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    d.day = static_cast<uint16_t>(tm.tm_mday);
    d.hour = static_cast<uint16_t>(tm.tm_hour);
    d.minute = static_cast<uint16_t>(tm.tm_min);
    d.second = static_cast<uint16_t>(tm.tm_sec);
    d.milliseconds = static_cast<uint16_t>(milliseconds);
    return d;
}

bool IsDebuggerAttached() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof line, f)) {
        // The kernel writes 0 here when nothing traces the process; an unreadable status file also
        // counts as not attached.
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            long pid = std::strtol(line + 10, nullptr, 10);
            attached = pid != 0;
            break;
        }
    }
    std::fclose(f);
    return attached;
}

namespace {
uint64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}
}  // namespace

uint32_t SystemClock::Milliseconds() { return static_cast<uint32_t>(MonotonicNanos() / 1000000u); }

uint64_t SystemClock::Counter() { return MonotonicNanos(); }

LocalDateTime SystemClock::LocalTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ToLocalDateTime(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

void SystemClock::WaitForNextFrame() {
    constexpr uint64_t kPeriod = uint64_t{kFramePeriodMicros} * 1000u;
    uint64_t now = MonotonicNanos();
    // Zero means no deadline yet, so the first call waits one full period.
    if (next_tick_ == 0) next_tick_ = now + kPeriod;
    if (now >= next_tick_) {
        // This frame ran late: the next one gets a whole period from now.
        next_tick_ = now + kPeriod;
        return;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(next_tick_ / 1000000000u);
    ts.tv_nsec = static_cast<long>(next_tick_ % 1000000000u);
    // The deadline is absolute, so a sleep restarted after a signal doesn't grow longer.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
    // Stepping from the deadline, not from the wake-up time, keeps small oversleeps from adding
    // up.
    next_tick_ += kPeriod;
}

}  // namespace nesu::platform
