/*
 * Checks which monitor modes are offered, how an 800 by 600 frame is fitted into a window, and
 * what pointer events say in full screen. The mode and fit tests compare plain function results
 * with worked values. The full-screen test moves the pointer through HeadlessPlatform and reads
 * the result back with PollEvent, so a window must exist and older events must be drained first.
 */
#include "platform/display.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"

namespace nesu::platform {
namespace {

TEST(Display, MonitorsOfferTheFrameSizeAtThreeDepthsAndTheirNativeMode) {
    EXPECT_EQ(MonitorModes(1920, 1080, 75),
              (std::vector<DisplayMode>{{800, 600, 16, 75}, {800, 600, 24, 75}, {800, 600, 32, 75}, {1920, 1080, 32, 75}}));
    // A native mode equal to the frame size is not listed a second time, hence three and not four.
    EXPECT_EQ(MonitorModes(800, 600, 60).size(), 3u);

    HeadlessPlatform p;
    std::vector<Monitor> monitors = p.display().Monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_FALSE(monitors[0].description.empty());
    EXPECT_EQ(monitors[0].modes, MonitorModes(1920, 1080, 60));
}

TEST(Display, TheFrameIsScaledToFitAndCentred) {
    struct Row {
        int w, h;
        FrameFit fit;
    } rows[] = {
        {800, 600, {1.0, 0, 0, 800, 600}},
        {1920, 1080, {1.8, 240, 0, 1440, 1080}},  // borders left and right
        {1280, 1024, {1.6, 0, 32, 1280, 960}},    // borders above and below
        {400, 300, {0.5, 0, 0, 400, 300}},
    };
    for (const Row& r : rows) {
        FrameFit f = FitFrame(r.w, r.h, 800, 600);
        EXPECT_DOUBLE_EQ(f.scale, r.fit.scale) << r.w;
        EXPECT_EQ(f.left, r.fit.left) << r.w;
        EXPECT_EQ(f.top, r.fit.top) << r.w;
        EXPECT_EQ(f.width, r.fit.width) << r.w;
        EXPECT_EQ(f.height, r.fit.height) << r.w;
    }
    // The scale is 1080 / 600 = 1.8, so the frame is 1440 wide and starts at (1920 - 1440) / 2 =
    // 240.
    FrameFit f = FitFrame(1920, 1080, 800, 600);
    EXPECT_EQ(f.ToFrame(240, 0), (POINT{0, 0}));
    EXPECT_EQ(f.ToFrame(1679.9, 1079.9), (POINT{799, 599}));
    // (239 - 240) / 1.8 is about -0.56 and must round down to -1; cutting it to 0 would put the
    // border inside the frame.
    EXPECT_EQ(f.ToFrame(239, 10).x, -1);  // on the border
    EXPECT_EQ(f.ToWindow({0, 0, 1, 1}), (RECT{240, 0, 242, 2}));
}

TEST(Display, FullScreenMapsThePointerAndTellsTheTopOfTheMonitor) {
    HeadlessPlatform p;
    ASSERT_FALSE(p.display().EnterFullScreen(0));  // no window yet
    p.window().Create({});
    EXPECT_FALSE(p.display().EnterFullScreen(1));
    ASSERT_TRUE(p.display().EnterFullScreen(0));
    EXPECT_TRUE(p.display().IsFullScreen());
    Event e;
    // Creating the window and going full screen may leave events waiting, and the loop below
    // expects each poll to give its own pointer move.
    while (p.window().PollEvent(e)) {
    }
    struct Row {
        int x, y;
        bool over, top;
    } rows[] = {{400, 0, true, true}, {400, 1, true, true}, {400, 2, true, false}, {-10, 0, false, true}};
    for (const Row& r : rows) {
        p.MovePointer(r.x, r.y);
        ASSERT_TRUE(p.window().PollEvent(e));
        EXPECT_EQ(e.type, EventType::kPointerMove);
        EXPECT_EQ(e.overFrame, r.over) << r.x << "," << r.y;
        EXPECT_EQ(e.atScreenTop, r.top) << r.x << "," << r.y;
    }
    p.display().LeaveFullScreen();
    p.MovePointer(400, 0);
    ASSERT_TRUE(p.window().PollEvent(e));
    EXPECT_FALSE(e.atScreenTop);
}

}  // namespace
}  // namespace nesu::platform
