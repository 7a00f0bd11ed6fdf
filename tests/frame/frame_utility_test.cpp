// The small utilities beside the frame step.
#include <gtest/gtest.h>

#include <string>

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxdraw/sprite.h"
#include "lib/exception.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "script/frame/assert_message.h"
#include "script/frame/cursor_shape.h"
#include "script/frame/frame_loop.h"
#include "script/frame/rect_move.h"
#include "script/frame/script_thread.h"

namespace nesu {
namespace {

using platform::Answer;

// Each PushAnswer queues the reply for the next box, so it has to come before the AssertMessage
// call it answers. Ignore and Retry return to the caller; Abort comes back as an ExceptionHandle.
// That handle's own line is 55, not the asserted 7: the asserted file and line travel in its
// message text.
TEST(AssertMessage, TheBoxAndWhatEachButtonDoes) {
    platform::HeadlessPlatform p;
    platform::ScopedCurrentPlatform current(&p);
    p.PushAnswer(Answer::kIgnore);
    AssertMessage("n < 10", "script/backlog.cpp", 42, nullptr);
    p.PushAnswer(Answer::kRetry);  // no debugger attached: as Ignore
    AssertMessage("n < 10", "script/backlog.cpp", 42, "too many lines");
    p.PushAnswer(Answer::kAbort);
    try {
        AssertMessage("ok", "misc.cpp", 7, nullptr);
        // Reached when Abort fails to throw. ADD_FAILURE records this without leaving the test, so
        // the box checks below still run.
        ADD_FAILURE() << "Abort returned";
    } catch (const ExceptionHandle& e) {
        EXPECT_EQ(e.type, kExceptionError);
        EXPECT_EQ(e.source_view(), u"misc");
        EXPECT_EQ(e.line, 55);
        EXPECT_EQ(e.message_view(), u"Assert(ok);\nFile misc.cpp, line 7.");
    }
    const auto& boxes = p.messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].box.text, u"Assert(n < 10);\nFile script/backlog.cpp, line 42.");
    EXPECT_EQ(boxes[1].box.text, u"Assert(n < 10);\nFile script/backlog.cpp, line 42.  too many lines");
    for (const auto& b : boxes) {
        EXPECT_EQ(b.box.caption, u"NESU");
        EXPECT_EQ(b.box.buttons, platform::MessageButtons::kAbortRetryIgnore);
        EXPECT_EQ(b.box.icon, platform::MessageIcon::kStop);
    }
}

TEST(FrameUtilities, RectMoveToKeepsTheSize) {
    RECT r{10, 20, 110, 70};
    // The corner moves and the size stays: width 100 gives right = -5 + 100 = 95, height 50 gives
    // bottom = 300 + 50 = 350.
    RectMoveTo(&r, -5, 300);
    EXPECT_EQ(r, (RECT{-5, 300, 95, 350}));
}

TEST(FrameUtilities, ScriptThreadsAlwaysRunOnTheMainThread) {
    // The table is dirtied by hand first, so the zeros below can come from nothing but the reset.
    ScriptThreadTable.current = 3;
    ScriptThreadTable.slots[2].running = 1;
    ResetScriptThreads();
    EXPECT_EQ(ScriptThreadTable.current, 0);
    EXPECT_EQ(ScriptThreadTable.slots[2].running, 0);
    EXPECT_EQ(YieldScriptThread(), 1);
}

TEST(FrameUtilities, CursorShapePicksTheFrameOfTheCursorSprite) {
    SetCursorShape(2);  // no screen yet: only recorded
    EXPECT_EQ(CursorShape, 2);

    auto* sheet = DxDraw::CreateSurface(32);
    // A 16 by 48 sheet holds three 16-pixel frames stacked downwards, so shape n covers rows 16n
    // to 16n + 16.
    sheet->Create(16, 48);
    DxDraw::DxScreenSurface32 screen(sheet, nullptr);
    FrameTargets.screen = &screen;
    ASSERT_NE(screen.GetCursorSprite(), nullptr);
    TEXANIM frame;
    // Shape 2 comes last on purpose: the check with shape 7 below expects its top, 2 * 16 = 32, to
    // be still in place.
    for (int n : {1, 0, 2}) {
        SetCursorShape(n);
        screen.GetCursorSprite()->GetSpriteInfo(&frame);
        EXPECT_EQ(frame.top, 16 * n);
        EXPECT_EQ(frame.bottom, 16 * n + 16);
        EXPECT_EQ(frame.width, 16);
    }
    SetCursorShape(7);  // no such shape: the sprite keeps its frame
    EXPECT_EQ(CursorShape, 7);
    screen.GetCursorSprite()->GetSpriteInfo(&frame);
    EXPECT_EQ(frame.top, 32);
    // The global must let go of the local screen before that goes out of scope. Clearing it first
    // also makes the next SetCursorShape merely record the shape.
    FrameTargets = FRAMETARGETS{};
    SetCursorShape(0);
    sheet->Release();
}

}  // namespace
}  // namespace nesu
