// The game window opened the way the engine opens it, on whichever backend
// NESU_PLATFORM names, running paced frames of a small scene: the frame
// window of class "NESU" with its menu, the display in a window, the input,
// the root group with the screen under it, and a sprite that an act moves
// every frame. Registered twice: on the headless backend, and on the gtk
// backend under a virtual X display.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "dxdraw/display/direct_draw.h"
#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/input/input.h"
#include "dxdraw/window/frame_window.h"
#include "lib/act.h"
#include "lib/exception.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/headless/headless_platform.h"
#include "platform/menu.h"
#include "platform/platform.h"
#include "script/frame/frame_loop.h"
#include "tests/support/game_window.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 60;
constexpr int kStep = 4;  // pixels per frame
constexpr uint32_t kRed = 0xFF0000;

int MoveSprite(ACT* act, int msg, intptr_t, intptr_t) {
    if (msg != ACTMSG_RUN) return 0;
    auto* sprite = reinterpret_cast<DxDraw::DxSprite*>(act->param);
    sprite->SetPos(static_cast<int>(sprite->m_vPos.x) + kStep, 100);
    ++act->work;
    return 0;
}

TEST(GameWindow, OpensThroughTheEngineAndRunsPacedFrames) {
    platform::Menu menu({platform::MenuEntry::Popup(test::U("シナリオ"),
                                                    {platform::MenuEntry::Item(40003, test::U("タイトルに戻る(&X)"))})});
    test::GameWindowRig rig;  // after the menu: the window lets go of it first
    ASSERT_TRUE(rig.Open(&menu));
    platform::Platform* p = rig.platform.get();
    DxDraw::DxScreenSurface32* screen = rig.screen;

    auto* red = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
    red->Create(16, 16);
    red->Fill(nullptr, kRed, 255);
    auto* sprite = new DxDraw::DxSprite(red, nullptr, 0);
    sprite->SetPos(0, 100);
    screen->AddChild(sprite);
    ACT* mover = MakeACT(MoveSprite, reinterpret_cast<intptr_t>(sprite));
    AttachACT(1, mover);

    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) WaitFrame();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(mover->work, kFrames);
    const int x = kFrames * kStep;

    if (auto* headless = dynamic_cast<platform::HeadlessPlatform*>(p)) {
        EXPECT_EQ(headless->frame(), uint64_t{kFrames});
        EXPECT_EQ(headless->elapsedMicros(), uint64_t{kFrames} * platform::kFramePeriodMicros);
        EXPECT_EQ(headless->image().PixelAt(x + 8, 108), kRed);
        EXPECT_EQ(headless->image().PixelAt(x - 1, 108), 0u) << "the sprite's old place is black again";
    } else {
        // The pacer waits for every tick: sixty frames take a second.
        EXPECT_GE(seconds, (kFrames - 1) / 60.0 - 0.005);
        // The display server shows the last frame once the toolkit has drawn it.
        std::optional<uint32_t> shown;
        for (int i = 0; i < 120 && shown != kRed; ++i) {
            WaitFrame();
            shown = platform::ReadFramePixelFromScreen(*p, static_cast<int>(sprite->m_vPos.x) + 8, 108);
        }
        EXPECT_EQ(shown, std::optional<uint32_t>(kRed));
    }

    red->Release();
}

}  // namespace
}  // namespace nesu
