// The game window opened the way the engine opens it, for tests that run
// whole frames on whichever backend NESU_PLATFORM names: the frame window of
// class "NESU", the display in a window, the input, the act pool, and the
// root group with the screen surface under it, wired into the frame step.
// Everything is taken down again in the opposite order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "dxdraw/display/direct_draw.h"
#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/input/input.h"
#include "dxdraw/window/frame_window.h"
#include "lib/act.h"
#include "platform/menu.h"
#include "platform/platform.h"
#include "script/frame/frame_loop.h"
#include "tests/support/u16.h"

namespace nesu::test {

// The shell's part of the window procedure that frames rely on.
class TestGameFrame : public DxDraw::DxFrame {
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

class GameWindowRig {
public:
    GameWindowRig() : platform(platform::CreatePlatform()), current_(platform.get()) {}
    ~GameWindowRig() {
        if (!opened_) return;
        FrameTargets = FRAMETARGETS{};
        app.m_pScreen = nullptr;
        app.m_pDisplay = nullptr;
        FreeAllACT();
        root.Detach();
        Input_Reset();
        display.Release();
        DestroyWindowHandle(app.m_hWnd);
        UnregisterWindowClass(u"NESU");
    }
    GameWindowRig(const GameWindowRig&) = delete;
    GameWindowRig& operator=(const GameWindowRig&) = delete;

    // Opens everything, with the given menu bar (or none), and makes the
    // frame step run over it with a clean request state.
    ::testing::AssertionResult Open(platform::Menu* menu = nullptr) {
        if (GetDirectXVersion() < 0x700)
            return ::testing::AssertionFailure() << "no display for the " << platform->name() << " backend";
        TWindowClass cls(u"NESU");
        cls.m_wc.style |= CS_OWNDC;
        if (!cls.Register()) return ::testing::AssertionFailure() << "window class not registered";
        RECT client{0, 0, 800, 600};
        if (app.Create(0, u"NESU", U("Ostrevane 体験版"), 0x10CA0000, &client, WindowHandle::kNone, menu) ==
            WindowHandle::kNone)
            return ::testing::AssertionFailure() << "window not created";
        opened_ = true;
        app.m_pMenu = menu;
        if (display.Init(app.m_hWnd, 800, 600, 24, false, nullptr, 0) != kDisplayOk)
            return ::testing::AssertionFailure() << "display not set up";
        display.ClearBackBuffer(0);
        INPUTDESC desc;
        desc.window = app.m_hWnd;
        if (Input_Init(&desc) != 1) return ::testing::AssertionFailure() << "input not set up";
        InitACT();
        screen = new DxDraw::DxScreenSurface32(nullptr, nullptr);
        screen->CreateBackBuffer(800, 600);
        root.AddChild(screen);
        app.m_pDisplay = &display;
        app.m_pScreen = screen;
        ResetFrameLoop();
        FrameTargets = {&root, screen, &display};
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<platform::Platform> platform;
    TestGameFrame app;
    DxDirectDraw display;
    DxDraw::DxDrawGroup root;
    DxDraw::DxScreenSurface32* screen = nullptr;  // owned by root

private:
    platform::ScopedCurrentPlatform current_;
    bool opened_ = false;
};

}  // namespace nesu::test
