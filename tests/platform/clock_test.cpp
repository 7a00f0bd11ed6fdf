/*
 * Checks the headless platform's virtual clock, the conversion of a calendar moment to local time,
 * and the detection of a tracer. WaitForNextFrame moves the virtual clock on by one fixed period,
 * so the expected readings can be computed exactly. The time zone tests change TZ for the process
 * and must call tzset for it to take effect. The tracer test forks a child that reports through
 * its exit code.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include "platform/headless/headless_platform.h"
#include "tests/platform/env_var.h"

namespace nesu::platform {
namespace {

TEST(HeadlessClock, EachFrameIsOnePeriodOfTheVirtualClock) {
    HeadlessPlatform p(1000);
    Clock& c = p.clock();
    EXPECT_EQ(c.Milliseconds(), 1000u);
    EXPECT_EQ(c.CounterFrequency(), 1000000u);
    uint64_t start = c.Counter();
    for (int i = 0; i < 60; ++i) c.WaitForNextFrame();
    // The counter runs in microseconds, so it shows the period without rounding: 60 x 16667 =
    // 1000020.
    EXPECT_EQ(c.Counter() - start, 60u * kFramePeriodMicros);
    EXPECT_EQ(c.Milliseconds(), 1000u + 60u * kFramePeriodMicros / 1000u);  // 1000 + 1000
    EXPECT_EQ(p.frame(), 60u);
    // A frame is never shorter than the key-repeat tick.
    EXPECT_GE((c.Counter() - start) / 60.0 / c.CounterFrequency(), 0.016666668f);
}

TEST(HeadlessClock, TheMillisecondClockWraps) {
    // Starts 21 ms before the wrap to 0, so after 50 ms the clock reads 29.
    HeadlessPlatform p(0xFFFFFFFFu - 20);
    uint32_t t0 = p.clock().Milliseconds();
    for (int i = 0; i < 3; ++i) p.clock().WaitForNextFrame();
    uint32_t t1 = p.clock().Milliseconds();
    EXPECT_LT(t1, t0);
    // Unsigned subtraction gives the elapsed time across the wrap, where comparing the two
    // readings would not.
    EXPECT_EQ(static_cast<uint32_t>(t1 - t0), 50u);  // 3 x 16.667 ms
}

TEST(HeadlessClock, StartAndLocalTime) {
    {
        test::EnvVar start("NESU_CLOCK_START", "0xFFFFFF00");
        EXPECT_EQ(HeadlessPlatform::FromEnvironment()->clock().Milliseconds(), 0xFFFFFF00u);
    }
    // A negative value, one past the largest 32-bit value and a number with trailing text are
    // refused, not clamped or cut.
    for (const char* bad : {"-1", "4294967296", "12ms"}) {
        test::EnvVar start("NESU_CLOCK_START", bad);
        EXPECT_ANY_THROW(HeadlessPlatform::FromEnvironment()) << bad;
    }
    HeadlessPlatform p;
    // The fields are year, month, weekday counted from Sunday as 0, day, then the time; 3 is a
    // Wednesday.
    LocalDateTime fixed{2009, 4, 3, 1, 12, 34, 56, 789};
    EXPECT_EQ(p.clock().LocalTime(), fixed);
    // Frames move the counter but not the local time, which stays as set.
    p.clock().WaitForNextFrame();
    EXPECT_EQ(p.clock().LocalTime(), fixed);
    LocalDateTime other{2024, 2, 4, 29, 23, 59, 59, 999};
    p.SetLocalTime(other);
    EXPECT_EQ(p.clock().LocalTime(), other);
}

TEST(LocalTime, FieldsOfACalendarMoment) {
    {
        test::EnvVar tz("TZ", "UTC");
        // The C library may keep the old zone until tzset reads TZ again.
        tzset();
        // 2009-04-01 12:34:56 UTC, a Wednesday; 2024-02-29 was a Thursday.
        EXPECT_EQ(ToLocalDateTime(1238589296, 789), (LocalDateTime{2009, 4, 3, 1, 12, 34, 56, 789}));
        EXPECT_EQ(ToLocalDateTime(1709164800, 0), (LocalDateTime{2024, 2, 4, 29, 0, 0, 0, 0}));
    }
    {
        test::EnvVar tz("TZ", "Asia/Tokyo");
        tzset();
        // Tokyo is nine hours ahead of UTC, so 12 becomes 21.
        EXPECT_EQ(ToLocalDateTime(1238589296, 0).hour, 21);
    }
    // Reads TZ once more after the block's variable is gone, so later tests do not run in the
    // Tokyo zone.
    tzset();
}

// Whether a child process sees a tracer, with or without one attached.
TEST(Debugger, ATracerIsSeen) {
    // Holds the child back until the parent has tried to attach; the byte sent tells it whether to
    // expect a tracer.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t child = ::fork();
    if (child == 0) {
        char c;
        // Exit code 3 means no byte came, 1 a tracer that was not seen, 2 one seen where there was
        // none, and 0 the right answer.
        if (::read(go[0], &c, 1) != 1) ::_exit(3);
        ::_exit(IsDebuggerAttached() ? (c == 't' ? 0 : 1) : (c == 't' ? 2 : 0));
    }
    bool traced = ::ptrace(PTRACE_ATTACH, child, nullptr, nullptr) == 0;
    int status = 0;
    // Attaching stops the child, so the stop has to be waited for before the child can be
    // continued.
    if (traced) {
        ::waitpid(child, &status, 0);
        ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
    }
    char c = traced ? 't' : 'n';
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    for (;;) {
        ::waitpid(child, &status, 0);
        // Under a tracer waitpid also returns for stops, so the loop goes on until the child has
        // really ended.
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        ::ptrace(PTRACE_CONT, child, nullptr, nullptr);  // pass stops on
    }
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "traced " << traced;
    if (!traced) GTEST_SKIP() << "this system does not let the test attach a tracer";
}

}  // namespace
}  // namespace nesu::platform
