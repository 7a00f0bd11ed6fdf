// Test fixtures for code that needs the program's window: a headless
// platform (optionally with a display of the test's own), made current,
// with a window of a plain class open on it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "dxdraw/window/window_message.h"
#include "platform/display.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"

namespace nesu::test {

// A display whose monitors and whose full-screen answer the test chooses;
// it counts the calls it gets.
class FakeDisplay : public platform::Display {
public:
    std::vector<platform::Monitor> monitors;
    bool acceptFullScreen = true;
    int enterCalls = 0;
    int leaveCalls = 0;
    bool full = false;
    size_t fullMonitor = 0;

    std::vector<platform::Monitor> Monitors() override { return monitors; }
    bool EnterFullScreen(size_t monitor) override {
        ++enterCalls;
        if (!acceptFullScreen || monitor >= monitors.size()) return false;
        full = true;
        fullMonitor = monitor;
        return true;
    }
    void LeaveFullScreen() override {
        ++leaveCalls;
        full = false;
    }
    bool IsFullScreen() const override { return full; }

    // One monitor with these modes.
    static platform::Monitor MonitorWith(std::vector<platform::DisplayMode> modes) {
        platform::Monitor m;
        m.description = u"Test monitor";
        m.name = u"TEST-1";
        m.area = {0, 0, 1920, 1080};
        m.modes = std::move(modes);
        return m;
    }
};

class FakeDisplayPlatform : public platform::HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    platform::Display& display() override { return fake; }
    FakeDisplay fake;
};

// A window of the class "TestWindow" (whose procedure the test may give)
// on the platform, which is current while this lives.
class HeadlessWindow {
public:
    explicit HeadlessWindow(platform::Platform& p, WindowProcedure procedure = DefaultWindowProc)
        : current_(&p) {
        WindowClassInfo info;
        info.procedure = procedure;
        info.className = u"TestWindow";
        EXPECT_TRUE(RegisterWindowClass(info));
        handle = CreateWindowHandle(0, u"TestWindow", u"test", 0, {0, 0, 800, 600}, WindowHandle::kNone, nullptr,
                                    nullptr);
        EXPECT_NE(handle, WindowHandle::kNone);
    }
    ~HeadlessWindow() {
        DestroyWindowHandle(handle);
        UnregisterWindowClass(u"TestWindow");
    }
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    WindowHandle handle = WindowHandle::kNone;

private:
    platform::ScopedCurrentPlatform current_;
};

}  // namespace nesu::test
