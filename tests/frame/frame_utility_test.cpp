// The small utilities beside the frame step.
#include <gtest/gtest.h>

#include <string>

#include "lib/exception.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "script/frame/assert_message.h"
#include "script/frame/cursor_shape.h"
#include "script/frame/rect_move.h"
#include "script/frame/script_thread.h"

namespace nesu {
namespace {

using platform::Answer;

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
    RectMoveTo(&r, -5, 300);
    EXPECT_EQ(r, (RECT{-5, 300, 95, 350}));
}

TEST(FrameUtilities, ScriptThreadsAlwaysRunOnTheMainThread) {
    ScriptThreadTable.current = 3;
    ScriptThreadTable.slots[2].running = 1;
    ResetScriptThreads();
    EXPECT_EQ(ScriptThreadTable.current, 0);
    EXPECT_EQ(ScriptThreadTable.slots[2].running, 0);
    EXPECT_EQ(YieldScriptThread(), 1);
}

TEST(FrameUtilities, CursorShapeIsRecorded) {
    SetCursorShape(2);
    EXPECT_EQ(CursorShape, 2);
    SetCursorShape(0);
    EXPECT_EQ(CursorShape, 0);
}

}  // namespace
}  // namespace nesu
