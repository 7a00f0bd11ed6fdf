/*
 * Drives DxDirectDraw and its mode helpers against simulated displays. Typically a test sets up
 * the fake's monitors and whether it accepts full screen, makes a window on that platform, then
 * calls Init or SwitchMode. The outcome is read from places that have to agree: the object's
 * return code and public fields, the message boxes the platform recorded, and the fake's full
 * screen state and call counts. Those records belong to the platform and outlast a single
 * DxDirectDraw, so a test needs a new platform or a snapshot to count from.
 */
#include "dxdraw/display/direct_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/debug.h"
#include "platform/headless/headless_platform.h"
#include "tests/support/headless_window.h"

namespace nesu {
namespace {

using platform::DisplayMode;
using test::FakeDisplay;
using test::FakeDisplayPlatform;
using test::HeadlessWindow;

const std::u16string kNoticeCaption = u"DirectDraw 初期化";
const std::u16string kErrorCaption = u"DirectDraw Initialize";

// Keeps the order in which the boxes were recorded, so one comparison covers their number, order
// and wording, and an empty result means that no box was shown.
std::vector<std::u16string> BoxTexts(const platform::HeadlessPlatform& p) {
    std::vector<std::u16string> out;
    for (const auto& b : p.messageBoxes()) out.push_back(b.box.text);
    return out;
}

// The version is 0 both without a current platform and with one that has no monitors. The inner
// block ends the first platform's scope before the second is made current.
TEST(DisplayProbe, AnswersWhetherTheWindowCanBeShown) {
    EXPECT_EQ(GetDirectXVersion(), 0u) << "no platform";
    {
        platform::HeadlessPlatform headless;
        platform::ScopedCurrentPlatform current(&headless);
        EXPECT_EQ(GetDirectXVersion(), 0x700u);
    }
    FakeDisplayPlatform no_display;  // a display without monitors, as gtk without an X server
    platform::ScopedCurrentPlatform current(&no_display);
    DebugCapture debug;
    EXPECT_EQ(GetDirectXVersion(), 0u);
    EXPECT_EQ(debug.text(), u"Couldn't create DDraw\r\n");
}

// The answer tells how far the search got: 0 for a full match, 1 when size and depth exist but not
// at that refresh, 2 when the size lacks the depth, 3 when the size is missing. A refresh of 0
// accepts any rate, so 800x600x32@0 gives 0 while @75 gives 1.
TEST(DisplayModeSearch, MatchesSizeDepthAndRefresh) {
    std::vector<DisplayMode> modes = {{800, 600, 32, 60}, {1024, 768, 16, 75}};
    struct Case {
        int w, h, depth, refresh, want;
    } cases[] = {
        {800, 600, 32, 60, 0}, {800, 600, 32, 0, 0}, {800, 600, 32, 75, 1}, {800, 600, 24, 60, 2},
        {800, 600, 24, 0, 2},  {640, 480, 32, 0, 3}, {1024, 768, 16, 60, 1}, {1024, 768, 32, 75, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchDisplayMode(modes, c.w, c.h, c.depth, c.refresh), c.want) << c.w << "x" << c.depth << "@" << c.refresh;
}

// Init over a monitor with the given modes, full screen asked.
struct FallbackCase {
    const char* what;
    std::vector<DisplayMode> modes;
    int depth;
    int refresh;
    std::vector<std::u16string> boxes;
    uint32_t windowed;
    // When a depth chain is used up, this is the last depth of the chain, not the one asked for: a
    // request for 16 ends at 24.
    uint32_t finalDepth;
    // 0 stands for the default rate, which replaces a requested rate that the monitor lacks.
    uint32_t finalRefresh;
};

TEST(DisplaySetup, FullScreenFallbackChain) {
    // Take 24 bits at 75 Hz on a monitor with only 800x600x32@60. The rate drops to 0 first, with
    // a notice, then the depth moves to 32 without one, so one box is expected and full screen
    // holds. The number in the window notice tells the cases apart: 1, 2 and 3 for chains starting
    // at 16, 32 and 24, and 4 for a missing size.
    const FallbackCase cases[] = {
        {"exact", {{800, 600, 24, 60}}, 24, 60, {}, 0, 24, 60},
        {"refresh missing, then depth", {{800, 600, 32, 60}}, 24, 75,
         {u"リフレッシュレートをデフォルトに変更します。"}, 0, 32, 0},
        {"24 walks to 16", {{800, 600, 16, 60}}, 24, 0, {}, 0, 16, 0},
        {"no such size", {{1024, 768, 32, 60}}, 24, 0, {u"ウィンドウモードに変更します(4)。"}, 1, 24, 0},
        {"16 chain used up", {{800, 600, 8, 60}}, 16, 0, {u"ウィンドウモードに変更します(1)。"}, 1, 24, 0},
        {"32 chain used up", {{800, 600, 8, 60}}, 32, 0, {u"ウィンドウモードに変更します(2)。"}, 1, 16, 0},
        {"24 chain used up", {{800, 600, 8, 60}}, 24, 0, {u"ウィンドウモードに変更します(3)。"}, 1, 16, 0},
        {"16 takes 32 before 24", {{800, 600, 24, 60}, {800, 600, 32, 60}}, 16, 0, {}, 0, 32, 0},
    };
    for (const FallbackCase& c : cases) {
        FakeDisplayPlatform p;
        p.fake.monitors = {FakeDisplay::MonitorWith(c.modes)};
        HeadlessWindow window(p);
        DxDirectDraw dd;
        EXPECT_EQ(dd.Init(window.handle, 800, 600, c.depth, true, nullptr, c.refresh), kDisplayOk) << c.what;
        EXPECT_EQ(BoxTexts(p), c.boxes) << c.what;
        for (const auto& b : p.messageBoxes()) EXPECT_EQ(b.box.caption, kNoticeCaption) << c.what;
        EXPECT_EQ(dd.m_bWindowed, c.windowed) << c.what;
        EXPECT_EQ(p.fake.full, c.windowed == 0) << c.what;
        EXPECT_EQ(dd.m_nDepth, c.finalDepth) << c.what;
        EXPECT_EQ(dd.m_nRefresh, c.finalRefresh) << c.what;
        ASSERT_NE(dd.m_pBackBuffer, nullptr) << c.what;
        EXPECT_EQ(dd.m_pBackBuffer->width, 800) << c.what;
        EXPECT_EQ(dd.m_pBackBuffer->height, 600) << c.what;
    }
}

// The tables include one without the size, one with only 8 bit colour and an empty one, and the
// refresh of 75 is in none of them. A windowed Init succeeds all the same and does not ask the
// display for full screen.
TEST(DisplaySetup, WindowModeNeverShowsABox) {
    const std::vector<DisplayMode> tables[] = {
        {{800, 600, 32, 60}}, {{1024, 768, 32, 60}}, {{800, 600, 8, 60}}, {},
    };
    for (const auto& modes : tables) {
        FakeDisplayPlatform p;
        p.fake.monitors = {FakeDisplay::MonitorWith(modes)};
        HeadlessWindow window(p);
        DxDirectDraw dd;
        EXPECT_EQ(dd.Init(window.handle, 800, 600, 24, false, nullptr, 75), kDisplayOk);
        EXPECT_TRUE(p.messageBoxes().empty()) << modes.size();
        EXPECT_EQ(dd.m_bWindowed, 1u);
        EXPECT_EQ(p.fake.enterCalls, 0);
    }
}

// All three depths are listed, so the mode search cannot be what fails; the refusal comes from
// entering. Init then shows a single error box and leaves no device or surfaces behind.
TEST(DisplaySetup, FullScreenRefusedInEveryDepthFailsAtStartUp) {
    FakeDisplayPlatform p;
    p.fake.monitors = {FakeDisplay::MonitorWith({{800, 600, 16, 60}, {800, 600, 24, 60}, {800, 600, 32, 60}})};
    p.fake.acceptFullScreen = false;
    HeadlessWindow window(p);
    DxDirectDraw dd;
    EXPECT_EQ(dd.Init(window.handle, 800, 600, 24, true, nullptr, 0), kDisplayModeFailed);
    EXPECT_EQ(p.fake.enterCalls, 3);  // 24, then 32, then 16
    ASSERT_EQ(p.messageBoxes().size(), 1u);
    EXPECT_EQ(p.messageBoxes()[0].box.text, u"フルスクリーンに設定できませんでした。");
    EXPECT_EQ(p.messageBoxes()[0].box.caption, kErrorCaption);
    EXPECT_FALSE(dd.hasDevice());
    EXPECT_EQ(dd.m_pPrimary, nullptr);
    EXPECT_EQ(dd.m_pBackBuffer, nullptr);
}

// Unlike at start-up, a refusal here does not end the display: after three attempts and one box,
// SwitchMode is back in the window with both surfaces present.
TEST(DisplaySetup, FullScreenRefusedAtRunTimeFallsBackToTheWindow) {
    FakeDisplayPlatform p;
    p.fake.monitors = {FakeDisplay::MonitorWith(platform::MonitorModes(1920, 1080, 60))};
    HeadlessWindow window(p);
    DxDirectDraw dd;
    ASSERT_EQ(dd.Init(window.handle, 800, 600, 24, false, nullptr, 0), kDisplayOk);

    p.fake.acceptFullScreen = false;
    dd.SwitchMode(true);
    EXPECT_EQ(p.fake.enterCalls, 3);
    EXPECT_EQ(BoxTexts(p), std::vector<std::u16string>{u"フルスクリーンに設定できませんでした。"});
    EXPECT_EQ(dd.m_bWindowed, 1u);
    EXPECT_FALSE(p.fake.full);
    EXPECT_NE(dd.m_pPrimary, nullptr);
    EXPECT_NE(dd.m_pBackBuffer, nullptr);

    // The display stays usable: the next switch gets there.
    p.fake.acceptFullScreen = true;
    dd.SwitchMode(true);
    EXPECT_EQ(dd.m_bWindowed, 0u);
    EXPECT_TRUE(p.fake.full);
    dd.SwitchMode(false);
    EXPECT_EQ(dd.m_bWindowed, 1u);
    EXPECT_FALSE(p.fake.full);
    // Still the one box from the refused switch; the two that succeeded added none.
    EXPECT_EQ(p.messageBoxes().size(), 1u);
}

TEST(DisplaySetup, SwitchToTheModeInUseDoesNothing) {
    FakeDisplayPlatform p;
    p.fake.monitors = {FakeDisplay::MonitorWith(platform::MonitorModes(1920, 1080, 60))};
    HeadlessWindow window(p);
    for (bool full : {false, true}) {
        DxDirectDraw dd;
        ASSERT_EQ(dd.Init(window.handle, 800, 600, 24, full, nullptr, 0), kDisplayOk);
        DisplaySurface* primary = dd.m_pPrimary.get();
        // Taken after Init, because a full screen Init enters by itself and both passes share one
        // platform whose counts carry over.
        int enters = p.fake.enterCalls, leaves = p.fake.leaveCalls;
        dd.SwitchMode(full);
        EXPECT_EQ(dd.m_pPrimary.get(), primary) << full;
        EXPECT_EQ(p.fake.enterCalls, enters) << full;
        EXPECT_EQ(p.fake.leaveCalls, leaves) << full;
        EXPECT_EQ(dd.m_bWindowed, full ? 0u : 1u);
    }
}

TEST(DisplaySetup, FailuresBeforeTheModeShowTheirBox) {
    {
        FakeDisplayPlatform p;  // no monitor at all
        HeadlessWindow window(p);
        DxDirectDraw dd;
        EXPECT_EQ(dd.Init(window.handle, 800, 600, 24, false, nullptr, 0), kDisplayNoDevice);
        EXPECT_EQ(BoxTexts(p), std::vector<std::u16string>{u"DirectX 7 がインストールされていません。"});
        EXPECT_EQ(p.messageBoxes()[0].box.caption, kErrorCaption);
    }
    {
        // Full screen needs the program's window.
        FakeDisplayPlatform p;
        p.fake.monitors = {FakeDisplay::MonitorWith(platform::MonitorModes(1920, 1080, 60))};
        // No HeadlessWindow is made here, so the platform is made current by hand.
        platform::ScopedCurrentPlatform current(&p);
        DxDirectDraw dd;
        EXPECT_EQ(dd.Init(WindowHandle::kNone, 800, 600, 24, true, nullptr, 0), kDisplayNoWindow);
        EXPECT_EQ(BoxTexts(p), std::vector<std::u16string>{u"SetCooperativeLevel FAILED"});
        EXPECT_EQ(p.fake.enterCalls, 0);
    }
}

TEST(DisplaySetup, TheSelectorChoosesTheMonitor) {
    FakeDisplayPlatform p;
    p.fake.monitors = {FakeDisplay::MonitorWith(platform::MonitorModes(1920, 1080, 60)),
                       FakeDisplay::MonitorWith(platform::MonitorModes(1280, 1024, 75))};
    // Longer than what the selector gets to see: the 200 characters arrive cut to 127.
    p.fake.monitors[1].description = std::u16string(200, u'd');
    HeadlessWindow window(p);
    // An answer that is no valid index, here -1 or 7 with two monitors, selects monitor 0.
    struct Case {
        int answer;
        size_t monitor;
    } cases[] = {{1, 1}, {0, 0}, {-1, 0}, {7, 0}};
    for (const Case& c : cases) {
        DxDirectDraw dd;
        int seen = 0;
        auto selector = [&](int count, const DDDRIVERINFO* drivers) {
            seen = count;
            EXPECT_TRUE(drivers[0].primary);
            EXPECT_FALSE(drivers[1].primary);
            EXPECT_EQ(drivers[1].description.size(), 127u);
            return c.answer;
        };
        ASSERT_EQ(dd.Init(window.handle, 800, 600, 24, true, selector, 0), kDisplayOk);
        EXPECT_EQ(seen, 2);
        EXPECT_EQ(dd.m_nMonitor, c.monitor) << c.answer;
        EXPECT_EQ(p.fake.fullMonitor, c.monitor) << c.answer;
        EXPECT_EQ(dd.m_nRefresh, 0u);
    }
}

TEST(DisplaySetup, ClearAndRelease) {
    FakeDisplayPlatform p;
    p.fake.monitors = {FakeDisplay::MonitorWith(platform::MonitorModes(1920, 1080, 60))};
    HeadlessWindow window(p);
    DxDirectDraw dd;
    ASSERT_EQ(dd.Init(window.handle, 800, 600, 24, true, nullptr, 0), kDisplayOk);
    EXPECT_EQ(dd.m_bPresent, 1u);
    dd.ClearBackBuffer(0x123456);
    EXPECT_EQ(dd.m_pBackBuffer->pixels.front(), 0x123456u);
    EXPECT_EQ(dd.m_pBackBuffer->pixels.back(), 0x123456u);
    dd.Release();
    EXPECT_FALSE(p.fake.full) << "letting go of the display gives the monitor back";
    EXPECT_EQ(dd.m_pPrimary, nullptr);
    EXPECT_EQ(dd.m_pBackBuffer, nullptr);
    EXPECT_FALSE(dd.hasDevice());
    dd.ClearBackBuffer(0);  // nothing to clear
}

// Loss is a state that sticks: going to the background sets it, coming back does not clear it, and
// it takes a RestorePrimary made while active to end it.
TEST(DisplaySetup, TheFullScreenPrimaryIsLostInTheBackground) {
    platform::HeadlessPlatform p;
    HeadlessWindow window(p);
    DxDirectDraw dd;
    ASSERT_EQ(dd.Init(window.handle, 800, 600, 24, true, nullptr, 0), kDisplayOk);
    EXPECT_TRUE(p.fullScreen());
    EXPECT_FALSE(dd.IsPrimaryLost());
    p.SetActive(false);
    EXPECT_TRUE(dd.IsPrimaryLost());
    EXPECT_FALSE(dd.RestorePrimary()) << "not while in the background";
    p.SetActive(true);
    EXPECT_TRUE(dd.IsPrimaryLost()) << "stays lost until restored";
    EXPECT_TRUE(dd.RestorePrimary());
    EXPECT_FALSE(dd.IsPrimaryLost());

    // The switch comes before the second deactivation, so the loss check runs on a windowed
    // primary.
    dd.SwitchMode(false);
    p.SetActive(false);
    EXPECT_FALSE(dd.IsPrimaryLost()) << "a window's picture is never lost";
}

}  // namespace
}  // namespace nesu
