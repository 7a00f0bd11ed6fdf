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
#include "tests/support/u16.h"

namespace nesu {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 60;
constexpr int kStep = 4;  // pixels per frame
constexpr uint32_t kRed = 0xFF0000;

// The shell's part of the window procedure that frames rely on.
class GameFrame : public DxDraw::DxFrame {
public:
    LRESULT WndProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ACTIVATEAPP:
                DxFrame::WndProc(message, wParam, lParam);
                AppActive = static_cast<int>(m_bActive);
                return 0;
            case WM_CLOSE: QuitRequest = 1; return 0;
            default: return DxFrame::WndProc(message, wParam, lParam);
        }
    }
};

int MoveSprite(ACT* act, int msg, intptr_t, intptr_t) {
    if (msg != ACTMSG_RUN) return 0;
    auto* sprite = reinterpret_cast<DxDraw::DxSprite*>(act->param);
    sprite->SetPos(static_cast<int>(sprite->m_vPos.x) + kStep, 100);
    ++act->work;
    return 0;
}

TEST(GameWindow, OpensThroughTheEngineAndRunsPacedFrames) {
    std::unique_ptr<platform::Platform> p = platform::CreatePlatform();
    platform::ScopedCurrentPlatform current(p.get());
    ASSERT_GE(GetDirectXVersion(), 0x700u) << "no display for the " << p->name() << " backend";

    TWindowClass cls(u"NESU");
    cls.m_wc.style |= CS_OWNDC;
    ASSERT_TRUE(cls.Register());
    platform::Menu menu({platform::MenuEntry::Popup(test::U("シナリオ"),
                                                    {platform::MenuEntry::Item(40003, test::U("タイトルに戻る(&X)"))})});
    GameFrame app;
    RECT client{0, 0, 800, 600};
    ASSERT_NE(app.Create(0, u"NESU", test::U("Ostrevane 体験版"), 0x10CA0000, &client, WindowHandle::kNone, &menu),
              WindowHandle::kNone);
    app.m_pMenu = &menu;

    DxDirectDraw display;
    ASSERT_EQ(display.Init(app.m_hWnd, 800, 600, 24, false, nullptr, 0), kDisplayOk);
    display.ClearBackBuffer(0);
    INPUTDESC desc;
    desc.window = app.m_hWnd;
    ASSERT_EQ(Input_Init(&desc), 1);
    InitACT();

    DxDraw::DxDrawGroup root;
    auto* screen = new DxDraw::DxScreenSurface32(nullptr, nullptr);
    screen->CreateBackBuffer(800, 600);
    root.AddChild(screen);
    auto* red = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
    red->Create(16, 16);
    red->Fill(nullptr, kRed, 255);
    auto* sprite = new DxDraw::DxSprite(red, nullptr, 0);
    sprite->SetPos(0, 100);
    screen->AddChild(sprite);
    ACT* mover = MakeACT(MoveSprite, reinterpret_cast<intptr_t>(sprite));
    AttachACT(1, mover);

    app.m_pDisplay = &display;
    app.m_pScreen = screen;
    FrameTargets = {&root, screen, &display};
    SkipFrame = 1;
    JumpRequest = JUMP_NONE;
    QuitRequest = 0;
    AppActive = 1;

    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) WaitFrame();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(mover->work, kFrames);
    const int x = kFrames * kStep;

    if (auto* headless = dynamic_cast<platform::HeadlessPlatform*>(p.get())) {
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

    FrameTargets = FRAMETARGETS{};
    app.m_pScreen = nullptr;
    app.m_pDisplay = nullptr;
    FreeAllACT();
    root.Detach();
    red->Release();
    display.Release();
    DestroyWindowHandle(app.m_hWnd);
    UnregisterWindowClass(u"NESU");
}

}  // namespace
}  // namespace nesu
