/*
 * Checks when the input waits end, what they return and what they leave in InputState.pushed.
 * Schedule queues input lines by frame number, the wait then runs frames itself, and the act log
 * tells how many frames it took. A line numbered n shows its effect in frame n + 1, counted from
 * the Schedule call. The log, InputState and keys still down carry over between waits, so tests
 * clear the log or let the input run out where a fresh count matters.
 */
#include "script/frame/input_wait.h"

#include <gtest/gtest.h>

#include "script/frame/timer.h"
#include "tests/frame/frame_fixture.h"

namespace nesu {
namespace {

using test::FrameTest;

// Frames are counted by the act of slot 0, which runs once per frame.
class InputWaitTest : public FrameTest {
protected:
    int Frames() const { return ActRuns("a0"); }
};

TEST_F(InputWaitTest, WaitsEndAsTheirFlagsSay) {
    // Return goes down before frame 3 and up before frame 6; right Shift is
    // held from frame 8 to 10.
    const char* kInput = "2 key-down 0x1C\n5 key-up 0x1C\n7 key-down 0x36\n10 key-up 0x36\n";
    // Captureless lambdas convert to the plain function pointer, so a row can hold its own call.
    // The frame counts follow from the script: Return down at 2 ends a press wait in frame 3, its
    // release at 5 ends a click wait in frame 6, and 500 ms at 60 frames per second make 30
    // frames.
    struct Case {
        const char* what;
        uint32_t (*wait)();
        uint32_t result;
        int frames;
        uint32_t pushedAfter;
    } cases[] = {
        {"click, then its release", [] { return WaitInput(0, WAITINPUT_CLICK); }, INPUT_ENTER, 6, INPUT_ENTER},
        {"flags 0 end on the press", [] { return WaitInput(0, 0); }, INPUT_ENTER, 3, INPUT_ENTER},
        {"skip alone ignores the click", [] { return WaitInput(0, WAITINPUT_SKIP); }, INPUT_RSHIFT, 8,
         INPUT_ENTER | INPUT_RSHIFT},
        {"a count of frames", [] { return WaitInput(2, WAITINPUT_CLICK); }, 0, 2, 0},
        {"a count ended by the click", [] { return WaitInput(10, WAITINPUT_CLICK); }, INPUT_ENTER, 3, INPUT_ENTER},
        {"a count without flags waits it out", [] { return WaitInput(10, 0); }, 0, 10, INPUT_ENTER | INPUT_RSHIFT},
        {"timed, a press does not end it", [] { return WaitInputTimeout(500, 0); }, 0, 30, INPUT_ENTER | INPUT_RSHIFT},
        {"timed, ended by the click", [] { return WaitInputTimeout(500, WAITINPUT_CLICK | WAITINPUT_SKIP); },
         INPUT_ENTER, 3, INPUT_ENTER},
        {"timed 0 has no limit", [] { return WaitInputTimeout(0, WAITINPUT_SKIP); }, INPUT_RSHIFT, 8,
         INPUT_ENTER | INPUT_RSHIFT},
    };
    for (const Case& c : cases) {
        log_.clear();
        // Pushed gathers presses over the whole wait, so a skip wait ends with both Enter and
        // right Shift in it. Without this reset the bits of one case would leak into the next.
        InputState = INPUTSTATE{};
        Schedule(kInput);
        EXPECT_EQ(c.wait(), c.result) << c.what;
        EXPECT_EQ(Frames(), c.frames) << c.what;
        EXPECT_EQ(InputState.pushed, c.pushedAfter) << c.what;
        // Let the rest of the input pass before the next case.
        while (platform_.pendingScriptLines() > 0) WaitFrame();
        WaitFrame();
    }
}

TEST_F(InputWaitTest, TheResultIsTheWholeWord) {
    Schedule("1 key-down 0x1D\n1 key-down 0x01\n");  // Ctrl and Escape together
    EXPECT_EQ(WaitInput(0, 0), uint32_t{INPUT_LCTRL | INPUT_ESCAPE});
    Schedule("1 key-down 0x2A\n");
    // Ctrl and Escape were never released, so they are part of this result too, but they do not
    // end a skip wait: it lasts until Shift goes down.
    EXPECT_EQ(WaitInput(0, WAITINPUT_SKIP), uint32_t{INPUT_LCTRL | INPUT_ESCAPE | INPUT_LSHIFT});
}

TEST_F(InputWaitTest, ReleaseWaitAlsoWaitsForEveryKeyToGo) {
    // Ctrl from frame 1 to 9; a click from frame 3 to 5.
    Schedule("0 move 5 5\n0 key-down 0x1D\n2 button-down left\n4 button-up left\n8 key-up 0x1D\n");
    // The click is complete in frame 5, but Ctrl is held until frame 9 and keeps the wait going.
    // The result names the click alone, without Ctrl.
    EXPECT_EQ(WaitInputRelease(), uint32_t{INPUT_LBUTTON});
    EXPECT_EQ(Frames(), 9);
    EXPECT_EQ(InputState.held, 0u);
    EXPECT_EQ(InputState.pushed, 0u) << "the frames after the release are not kept";

    Schedule("1 key-down 0x1C\n3 key-up 0x1C\n");
    log_.clear();
    EXPECT_EQ(WaitInputRelease(), uint32_t{INPUT_ENTER});
    // Press in frame 2, release in frame 4: with no other key down, the wait ends on the release
    // itself.
    EXPECT_EQ(Frames(), 4);
    EXPECT_EQ(InputState.pushed, uint32_t{INPUT_ENTER}) << "nothing held after the release: pushed keeps the click";
}

class TimedWaitNearClockWrap : public InputWaitTest {
protected:
    // Puts the clock 100 ms before the 32-bit millisecond count wraps. The constructor runs before
    // SetUp, so the fixture's setup already works on the shifted clock.
    TimedWaitNearClockWrap() { platform_.adjustable.extraMs = 0xFFFFFFFFu - 100; }
};

TEST_F(TimedWaitNearClockWrap, TheTimerAndTheTimedWaitCrossTheWrap) {
    Timer t;
    uint32_t start = t.Start();
    EXPECT_GT(start, 0xFFFFFF00u);
    // No frame has passed since Start, so 100 ms cannot be over yet.
    EXPECT_FALSE(t.IsElapsed(100));
    EXPECT_EQ(WaitInputTimeout(500, 0), 0u);
    EXPECT_EQ(Frames(), 30) << "500 ms at 60 frames per second";
    EXPECT_LT(FrameMilliseconds(), 1000u) << "the clock has wrapped";
    // The start value is close to 0xFFFFFFFF and the clock now reads below 1000, yet the elapsed
    // time must come out as at least 500 and less than 600.
    EXPECT_TRUE(t.IsElapsed(500));
    EXPECT_FALSE(t.IsElapsed(600));
    EXPECT_TRUE(t.IsElapsed(0));
}

}  // namespace
}  // namespace nesu
