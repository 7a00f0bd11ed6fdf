// Japanese text printed into a message window with the installed fonts, in
// the game window on whichever backend NESU_PLATFORM names, the way the
// game shows a line: the 800 x 200 window at y 400, the view's font at
// height 32 with a line spacing of 3, anti-aliased, a delay per character.
// Registered twice: headless, and gtk under a virtual X display.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "dxdraw/display/direct_draw.h"
#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/input/input.h"
#include "dxdraw/window/frame_window.h"
#include "lib/act.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "script/frame/frame_loop.h"
#include "script/textscript/message_window.h"
#include "tests/support/game_window.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

TEST(MessageWindowOnScreen, JapaneseTextPrintsIntoTheWindow) {
    test::GameWindowRig rig;
    ASSERT_TRUE(rig.Open());
    platform::Platform* p = rig.platform.get();
    DxDraw::DxScreenSurface32* screen = rig.screen;
    auto* window = new TextScript::DxMessWindow(800, 200, 8, 24, 44, 16, true);
    window->SetPos(0, 400);
    window->Hide();
    screen->AddChild(window);
    TextScript::DxMessView2* view = window->GetView();
    view->SetFont(32, 3, test::U("ＭＳ ゴシック").c_str());

    ACT* open = window->Open();
    while (open->state != -1) {
        RunACT(open);
        WaitFrame();
    }
    FreeACT(open);
    ASSERT_TRUE(window->IsShown());
    const std::u16string line = test::U("「今日はいい天気ですね。」");
    view->PrintText(0, 0xFFFFFF, 10, line.c_str(), nullptr, 0);
    EXPECT_EQ(view->GetTextPos().x, 32 * static_cast<int>(line.size()));
    for (int i = 0; i < 3; ++i) WaitFrame();

    // A pixel that the text covers whole: white and all but opaque on the
    // view, so all but white on screen over the dark background.
    std::optional<POINT> solid;
    for (int y = 0; y < 35 && !solid; ++y)
        for (int x = 32; x < 64 && !solid; ++x) {
            uint32_t px;
            std::memcpy(&px, view->GetPixelAddress(x, y), 4);
            if ((px & 0xFFFFFF) == 0xFFFFFF && (px >> 24) <= 2) solid = POINT{x + 8, y + 400 + 44};
        }
    ASSERT_TRUE(solid) << "今 has no solid pixel";
    auto white = [](std::optional<uint32_t> px) {
        return px && (*px & 0xFF) >= 0xF8 && ((*px >> 8) & 0xFF) >= 0xF8 && ((*px >> 16) & 0xFF) >= 0xF8;
    };
    // And one of the background, right of the line.
    const POINT background{700, 470};

    if (auto* headless = dynamic_cast<platform::HeadlessPlatform*>(p)) {
        EXPECT_TRUE(white(headless->image().PixelAt(solid->x, solid->y)))
            << std::hex << headless->image().PixelAt(solid->x, solid->y);
        EXPECT_EQ(headless->image().PixelAt(background.x, background.y), 0u);
    } else {
        std::optional<uint32_t> shown;
        for (int i = 0; i < 120 && !white(shown); ++i) {
            WaitFrame();
            shown = platform::ReadFramePixelFromScreen(*p, solid->x, solid->y);
        }
        EXPECT_TRUE(white(shown)) << std::hex << shown.value_or(0xDEADBEEF);
        EXPECT_EQ(platform::ReadFramePixelFromScreen(*p, background.x, background.y), std::optional<uint32_t>(0u));
    }

}

}  // namespace
}  // namespace nesu
