/*
 * Checks the debug output and assertion reporting through capture objects that collect what would
 * otherwise go to the sink or the assertion handler. Each capture must exist before the calls it
 * is to see, and each test makes its own.
 */
#include "lib/debug.h"

#include <gtest/gtest.h>

#include <thread>

namespace nesu {
namespace {

TEST(DebugPrintf, CutsAt127Units) {
    DebugCapture capture;
    DebugPrintf(u"%s", std::u16string(300, u'a'));
    DebugPrintf(u"DirectX=%X\n", 0x700);
    auto pieces = capture.pieces();
    // The cut applies to each call by itself: 300 units leave 127 in the first piece, and the
    // second call still gives its full text.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], std::u16string(127, u'a'));
    EXPECT_EQ(pieces[1], u"DirectX=700\n");
}

TEST(DebugPrintf, CaptureIsThreadSafe) {
    DebugCapture capture;
    std::thread a([] {
        for (int i = 0; i < 200; ++i) DebugPrintf(u"a");
    });
    std::thread b([] {
        for (int i = 0; i < 200; ++i) DebugPrintf(u"b");
    });
    a.join();
    b.join();
    // The capture made on the main thread receives both workers' calls, 200 + 200 pieces, with
    // none lost. Their order is left unchecked because it varies.
    EXPECT_EQ(capture.pieces().size(), 400u);
}

TEST(DebugDeferral, HoldsBackItsOwnThreadsOutputUntilReplayed) {
    DebugCapture capture;
    std::vector<std::u16string> held;
    std::thread worker([&] {
        DebugDeferral deferral;
        DebugPrintf(u"one\n");
        DebugOutput(u"two\n");
        // The lines must be taken while the deferral lives; held is read by the main thread after
        // the join.
        held = deferral.TakeLines();
    });
    worker.join();
    DebugOutput(u"main\n");  // the main thread was never held back
    EXPECT_EQ(capture.text(), u"main\n");
    EXPECT_EQ(held, (std::vector<std::u16string>{u"one\n", u"two\n"}));
    ReplayDebugOutput(held);
    // Replayed lines land where the replay happens, so they follow main although they were written
    // earlier.
    EXPECT_EQ(capture.text(), u"main\none\ntwo\n");
    // After the deferral is gone, the thread writes to the sink again.
    {
        DebugDeferral deferral;
        DebugOutput(u"kept\n");
    }
    DebugOutput(u"after\n");
    EXPECT_EQ(capture.pieces().back(), u"after\n");
    // Lines still held when a deferral ends without TakeLines are dropped, not flushed.
    EXPECT_EQ(capture.text().find(u"kept"), std::u16string::npos);
}

TEST(Assertion, ReportsAndExecutionGoesOn) {
    AssertionCapture capture;
    bool reached = false;
    NESU_ASSERT(1 + 1 == 3);
    NESU_ASSERT_AT(false, u"fixheap", 70);
    NESU_ASSERT(true);
    reached = true;
    EXPECT_TRUE(reached);
    auto reports = capture.reports();
    // The true assertion adds no report, so three assertions give two.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].expression, u"1 + 1 == 3");
    EXPECT_EQ(reports[0].source, u"tests/lib/debug_test");
    EXPECT_GT(reports[0].line, 0);
    EXPECT_EQ(reports[1].expression, u"false");
    EXPECT_EQ(reports[1].source, u"fixheap");
    EXPECT_EQ(reports[1].line, 70);
}

TEST(Assertion, DefaultHandlerWritesToDebugOutput) {
    DebugCapture capture;
    // With no AssertionCapture in place, the report takes the default path into the debug sink.
    NESU_ASSERT_TEXT(false, u"0", u"lib/combase", 12);
    EXPECT_EQ(capture.text(), u"Assertion failed: 0, file lib/combase, line 12\n");
}

TEST(SourceName, FromTheProjectFolderWithoutExtension) {
    EXPECT_EQ(SourceNameFromPath("x.cpp"), u"x");
    EXPECT_EQ(SourceNameFromPath("/elsewhere/sound/stream/ogg.cpp"), u"ogg");
    EXPECT_EQ(SourceNameFromPath(NESU_SOURCE_ROOT "dxdraw/dxsurface.cpp"), u"dxdraw/dxsurface");
    // A dot in a folder name does not count as an extension, so a.b stays whole.
    EXPECT_EQ(SourceNameFromPath(NESU_SOURCE_ROOT "lib/a.b/c"), u"lib/a.b/c");
}

}  // namespace
}  // namespace nesu
