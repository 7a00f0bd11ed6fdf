/*
 * Checks what one frame does and in which order: pump the messages, throw a requested jump or
 * quit, run the act slots with the scene's update and draw among them, then wait for the next
 * frame. The fixture's acts and view write their names to log_, and the clock moves when a frame
 * is paced or when a draw adds time, so results are exact. Requests travel through the globals
 * JumpRequest and QuitRequest, often set by a command handler during the pump. A jump leaves the
 * frame as an exception only while a JumpHandlerScope exists.
 */
#include "script/frame/frame_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/exception.h"
#include "platform/input.h"
#include "script/frame/input_wait.h"
#include "tests/frame/frame_fixture.h"

namespace nesu {
namespace {

using test::FrameTest;
namespace scan = platform::scan;

// Runs one frame and tells what left it: "" for nothing, "jump N", or
// "quit <source>:<line> <message>".
std::string Outcome(void (*frame)()) {
    // Turns both kinds of exception into text, so that a test can compare how a frame ended in a
    // single EXPECT_EQ.
    try {
        frame();
        return "";
    } catch (const ScriptException& e) {
        return "jump " + std::to_string(e.code);
    } catch (const ExceptionHandle& e) {
        return "quit " + Utf16ToUtf8(e.source_view()) + ":" + std::to_string(e.line) + " " +
               Utf16ToUtf8(e.message_view()) + " type " + std::to_string(e.type);
    }
}

TEST_F(FrameTest, OneFrameRunsItsStepsInOrderAndIsPaced) {
    WaitFrame();
    // The scene is updated between slots 1 and 2 and drawn between slots 2 and 3, so slot 2 sees
    // an updated scene that is not yet drawn.
    EXPECT_EQ(log_, (std::vector<std::string>{"a0", "a1", "update", "a2", "draw", "a3", "a4", "a5", "a6", "a7", "a8",
                                              "a9", "a10", "a11", "a12", "a13", "a14", "a15"}));
    EXPECT_EQ(platform_.adjustable.paced, 1);
    for (int i = 0; i < 59; ++i) WaitFrame();
    EXPECT_EQ(platform_.frame(), 60u);
    EXPECT_EQ(platform_.elapsedMicros(), 60u * platform::kFramePeriodMicros) << "sixty frames take one second";
}

// SkipFrame 0 derives the skip from the time of the last draw. The cases fit one skipped frame per
// full 16 ms: 40 ms gives 2, 16 ms gives 1, 15 ms gives none.
TEST_F(FrameTest, AutomaticSkipLeavesOutWhatTheDrawingTook) {
    SkipFrame = 0;
    struct Case {
        uint32_t drawMs;
        std::string pattern;  // drawn (D) or left out (.) over 9 frames
    } cases[] = {
        {40, "D..D..D.."},
        {15, "DDDDDDDDD"},
        {16, "D.D.D.D.D"},
        {0, "DDDDDDDDD"},
    };
    for (const Case& c : cases) {
        // Starts each case without a pending skip, so that its first frame draws.
        screen_->m_nSkipReload = screen_->m_nSkipCounter = 0;
        view_->drawMs = c.drawMs;
        std::string pattern;
        for (int i = 0; i < 9; ++i) {
            int before = view_->drawn;
            WaitFrame();
            pattern += view_->drawn > before ? 'D' : '.';
        }
        EXPECT_EQ(pattern, c.pattern) << c.drawMs << " ms";
    }
    // A fixed setting is left alone.
    SkipFrame = 2;
    // Draws of 40 ms would set the reload value to 2 in automatic mode; that it stays 1 shows the
    // fixed setting is respected.
    screen_->m_nSkipReload = screen_->m_nSkipCounter = 1;
    view_->drawMs = 40;
    for (int i = 0; i < 4; ++i) WaitFrame();
    EXPECT_EQ(screen_->m_nSkipReload, 1u);
    // The cases above drew 3 + 9 + 5 + 9 = 26 times, and two of the last four frames add to that.
    EXPECT_EQ(view_->drawn, 28) << "the last four frames drew every second one";
}

class FrameNearClockWrap : public FrameTest {
protected:
    // Starts 31 ms before the 32-bit millisecond clock wraps, so a 40 ms draw ends at 9. Unsigned
    // subtraction still gives 40, and with it the usual two skipped frames.
    FrameNearClockWrap() : FrameTest(0xFFFFFFFFu - 30) {}
};

TEST_F(FrameNearClockWrap, SkipMeasuresAcrossTheWrap) {
    SkipFrame = 0;
    view_->drawMs = 40;  // this draw takes the clock past 2^32
    WaitFrame();
    EXPECT_EQ(screen_->m_nSkipReload, 2u);
    EXPECT_EQ(screen_->m_nSkipCounter, 2u);
}

TEST_F(FrameTest, AMenuLoadIsCarriedOutByTheSameFrameOnce) {
    on_command = [](int id) {
        if (id == 40011) JumpRequest = JUMP_LOAD;
    };
    platform_.Command(40011);
    // Without this scope the request would stay pending and the frame would run to its end.
    JumpHandlerScope handler;
    EXPECT_EQ(Outcome(&RunFrame), "jump 1");
    EXPECT_EQ(log_, std::vector<std::string>{"command 40011"}) << "thrown right after the pump";
    // Cleared as it is thrown; otherwise the next frame would throw the same jump again.
    EXPECT_EQ(JumpRequest, JUMP_NONE);
    EXPECT_EQ(Outcome(&RunFrame), "");

    const struct {
        int request;
        std::string outcome;
    } codes[] = {{JUMP_TITLE, "jump 0"}, {JUMP_REWIND, "jump 2"}, {4, ""}};
    // The last row, 4, is not a known request, and the frame goes on without throwing.
    for (const auto& c : codes) {
        JumpRequest = c.request;
        EXPECT_EQ(Outcome(&WaitFrame), c.outcome) << c.request;
    }
}

// A request outlives frames that have no handler around them and is thrown by the first frame that
// has one.
TEST_F(FrameTest, AJumpOutsideEveryHandlerWaitsForOne) {
    JumpRequest = JUMP_TITLE;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Outcome(&WaitFrame), "");
    EXPECT_EQ(JumpRequest, JUMP_TITLE);
    EXPECT_EQ(ActRuns("a15"), 3) << "those frames ran whole";
    {
        JumpHandlerScope handler;
        {
            // The end of an inner scope must not switch off the outer one, so the frame after it
            // still throws.
            JumpHandlerScope nested;
        }
        EXPECT_EQ(Outcome(&WaitFrame), "jump 0");
    }
    JumpRequest = JUMP_LOAD;
    EXPECT_EQ(Outcome(&WaitFrame), "");
}

TEST_F(FrameTest, AMenuCommandThatRunsFramesInsideTheFrame) {
    on_command = [this](int id) {
        if (id != 40010) return;
        log_.push_back("notice");
        // Runs three whole frames from inside the outer frame's pump; the first of them fetches
        // the command still in the queue.
        WaitInput(3, 0);
        log_.push_back("notice done");
        // Set after the nested frames: with a handler in place, they would otherwise throw the
        // jump themselves, out of the window procedure.
        JumpRequest = JUMP_TITLE;
    };
    platform_.Command(40010);
    platform_.Command(40027);
    JumpHandlerScope handler;
    EXPECT_EQ(Outcome(&WaitFrame), "jump 0");
    // The nested frames took the next command; the outer frame threw the
    // jump that the command set, after its pump.
    EXPECT_EQ(log_.front(), "command 40010");
    EXPECT_EQ(log_[2], "command 40027");
    EXPECT_EQ(log_.back(), "notice done");
    // These are the three nested frames. The outer one throws after its pump and adds neither an
    // act nor a paced frame.
    EXPECT_EQ(ActRuns("a15"), 3);
    EXPECT_EQ(platform_.adjustable.paced, 3);
}

TEST_F(FrameTest, AcceleratorsReachTheWindowAsCommands) {
    platform_.window().SetAccelerators({{scan::kF10, 0, 40002}, {scan::kZ, platform::kModCtrl, 40012}});
    // Ctrl (0x1D) comes before Z (0x2C) in the same frame, so it is already held when Z goes down.
    Schedule("0 key-down 0x44\n1 key-down 0x1D\n1 key-down 0x2C\n");
    WaitFrame();
    WaitFrame();
    EXPECT_EQ(log_[0], "command 40002");
    // The first frame logs the command and its 18 steps, indexes 0 to 18, so 19 is the first entry
    // of the second frame.
    EXPECT_EQ(log_[19], "command 40012") << "dispatched by the pump of the second frame";
}

TEST_F(FrameTest, F12QuitsWithoutAsking) {
    Schedule("0 key-down 0x58");
    EXPECT_EQ(Outcome(&WaitFrame), "quit main:329 Quit type 1");
    EXPECT_TRUE(platform_.messageBoxes().empty());
    // The quit leaves the frame before the first act slot runs.
    EXPECT_EQ(ActRuns("a0"), 0);
}

TEST_F(FrameTest, AConfirmedCloseQuitsAfterItsMessage) {
    platform_.RequestClose();
    platform_.Command(40003);
    EXPECT_EQ(Outcome(&WaitFrame), "quit main:295 Quit type 1");
    EXPECT_TRUE(log_.empty()) << "the messages after it wait in the queue";
    // The request is taken back so that the next frame can get to the command left in the queue.
    QuitRequest = 0;
    EXPECT_EQ(Outcome(&WaitFrame), "");
    EXPECT_EQ(log_.front(), "command 40003");
}

TEST_F(FrameTest, TheInactiveWindowHoldsTheGameStill) {
    Schedule("1 deactivate\n100 activate\n");
    WaitFrame();
    EXPECT_EQ(ActRuns("a0"), 1);
    uint64_t frame_before = platform_.frame();
    // The pump of this frame waits for events (the headless backend lets
    // the clock run until the scripted activation; a pump that kept polling
    // instead would never see it come) and then the frame goes on.
    WaitFrame();
    EXPECT_EQ(ActRuns("a0"), 2) << "no act list ran in the background";
    EXPECT_EQ(ActRuns("update"), 2);
    // The activation comes at frame 100, and pacing the resumed frame makes it 101.
    EXPECT_EQ(platform_.frame(), 101u);
    EXPECT_GT(platform_.frame(), frame_before + 90);
    EXPECT_EQ(AppActive, 1);
}

TEST_F(FrameTest, TimedWaitResumesWhereTheClockStands) {
    Schedule("2 deactivate\n200 activate\n");
    uint32_t t0 = FrameMilliseconds();
    // Undisturbed, 500 ms would be about 30 frames; here just three run, because the time in the
    // background counts as well.
    EXPECT_EQ(WaitInputTimeout(500, 0), 0u);
    // Two frames, then the background, and the first frame after it finds
    // the time used up.
    EXPECT_EQ(ActRuns("a0"), 3);
    // Activation at frame 200 is about 3.3 seconds after the start at sixty frames a second.
    EXPECT_GE(FrameMilliseconds() - t0, 3000u);
}

// Nothing scripted can bring the window back, so instead of waiting for ever the pump ends with
// the same quit as a confirmed close.
TEST_F(FrameTest, ABackgroundWithNothingToComeEndsTheRun) {
    platform_.SetActive(false);
    EXPECT_EQ(Outcome(&WaitFrame), "quit main:295 Quit type 1");
}

}  // namespace
}  // namespace nesu
