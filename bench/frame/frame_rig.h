// The engine's set-up as far as frames need it, on the current platform:
// the window of class "NESU", the input, the act pool, and the screen
// under the root group, wired into the frame step. Taken down in the
// opposite order.
#pragma once

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/input/input.h"
#include "dxdraw/window/window_message.h"
#include "lib/act.h"
#include "script/frame/frame_loop.h"

namespace nesu::bench {

class FrameRig {
public:
    FrameRig() {
        WindowClassInfo info;
        info.procedure = DefaultWindowProc;
        info.className = u"NESU";
        RegisterWindowClass(info);
        window_ = CreateWindowHandle(0, u"NESU", u"bench", 0, {0, 0, 800, 600}, WindowHandle::kNone, nullptr, nullptr);
        INPUTDESC desc;
        desc.window = window_;
        Input_Init(&desc);
        InitACT();
        screen = new DxDraw::DxScreenSurface32(nullptr, nullptr);
        screen->CreateBackBuffer(800, 600);
        root_.AddChild(screen);
        FrameTargets.root = &root_;
        FrameTargets.screen = screen;
    }
    ~FrameRig() {
        FrameTargets = FRAMETARGETS{};
        root_.Detach();
        FreeAllACT();
        DestroyWindowHandle(window_);
        UnregisterWindowClass(u"NESU");
    }
    FrameRig(const FrameRig&) = delete;
    FrameRig& operator=(const FrameRig&) = delete;

    DxDraw::DxScreenSurface32* screen = nullptr;  // owned by the root group

private:
    WindowHandle window_ = WindowHandle::kNone;
    DxDraw::DxDrawGroup root_;
};

}  // namespace nesu::bench
