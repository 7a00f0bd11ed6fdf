// The engine's set-up as far as frames need it, on the current platform:
// the window of class "NESU", the input, the act pool, and the screen
// under the root group, wired into the frame step. Taken down in the
// opposite order.
#pragma once

#include <functional>

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/input/input.h"
#include "dxdraw/window/window_message.h"
#include "lib/act.h"
#include "platform/headless/headless_platform.h"
#include "script/frame/frame_loop.h"

namespace nesu::bench {

// The headless platform with a pacer that never sleeps. At each frame's end
// it calls atFrameEnd (when set) and, when the clock advances, moves the
// virtual clock on by one frame period as the headless pacer does (timed
// waits then end); a clock that does not advance stands still.
class UnpacedPlatform : public platform::HeadlessPlatform {
public:
    explicit UnpacedPlatform(bool clock_advances = false) : clock_(*this, clock_advances) {}
    platform::Clock& clock() override { return clock_; }
    std::function<void()> atFrameEnd;

private:
    class UnpacedClock : public platform::Clock {
    public:
        UnpacedClock(UnpacedPlatform& p, bool advances) : p_(p), advances_(advances) {}
        uint32_t Milliseconds() override { return p_.HeadlessPlatform::clock().Milliseconds(); }
        uint64_t Counter() override { return p_.HeadlessPlatform::clock().Counter(); }
        uint64_t CounterFrequency() override { return p_.HeadlessPlatform::clock().CounterFrequency(); }
        platform::LocalDateTime LocalTime() override { return {}; }
        void WaitForNextFrame() override {
            if (p_.atFrameEnd) p_.atFrameEnd();
            if (advances_) p_.Tick();
        }

    private:
        UnpacedPlatform& p_;
        bool advances_;
    };
    UnpacedClock clock_;
};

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
        Input_Reset();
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
