// The frame step on the headless backend: a window whose procedure does
// what the shell's will (activation, typed characters, a close that is
// confirmed) and hands commands to the test, the input set up, an act in
// every root slot and a scene, each recording what ran.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/input/input.h"
#include "dxdraw/window/window_message.h"
#include "lib/act.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/script.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"
#include "tests/support/headless_window.h"

namespace nesu::test {

// The headless clock plus time the test adds (a slow draw, a clock near
// its wrap).
class AdjustableClock : public platform::Clock {
public:
    explicit AdjustableClock(platform::HeadlessPlatform& p) : p_(p) {}
    uint32_t Milliseconds() override { return p_.platform::HeadlessPlatform::clock().Milliseconds() + extraMs; }
    uint64_t Counter() override { return p_.platform::HeadlessPlatform::clock().Counter() + uint64_t{extraMs} * 1000u; }
    uint64_t CounterFrequency() override { return 1000000u; }
    platform::LocalDateTime LocalTime() override { return {}; }
    void WaitForNextFrame() override {
        ++paced;
        p_.Tick();
    }
    uint32_t extraMs = 0;
    int paced = 0;

private:
    platform::HeadlessPlatform& p_;
};

class FramePlatform : public platform::HeadlessPlatform {
public:
    explicit FramePlatform(uint32_t clock_start_ms = 0) : HeadlessPlatform(clock_start_ms), adjustable(*this) {}
    platform::Clock& clock() override { return adjustable; }
    // The output keeps what it mixes in `mixed` (stereo frames) while
    // keepMixed is set.
    std::unique_ptr<platform::AudioDevice> OpenAudio(int rate, platform::MixCallback callback) override {
        return HeadlessPlatform::OpenAudio(rate, [this, callback = std::move(callback)](int16_t* out, size_t frames) {
            callback(out, frames);
            if (keepMixed) mixed.insert(mixed.end(), out, out + 2 * frames);
        });
    }
    AdjustableClock adjustable;
    bool keepMixed = false;
    std::vector<int16_t> mixed;
};

// A view of the scene that is dirty at every frame over a small area, so
// that every presented frame draws it; each of its draws takes drawMs of the
// clock.
class RecordingView : public DxDraw::DxDrawView {
public:
    RecordingView(std::vector<std::string>& log, AdjustableClock& clock) : log_(log), clock_(clock) {}
    void Update() override {
        log_.push_back("update");
        Invalidate(DxDraw::DIRTY_SOURCE);
    }
    void GetScreenRect(DxDraw::DxScreenSurface*, RECT* r) override { *r = {0, 0, 8, 8}; }
    void Draw(DxDraw::DRAWCONTEXT*) override {
        log_.push_back("draw");
        ++drawn;
        clock_.extraMs += drawMs;
    }
    uint32_t drawMs = 0;
    int drawn = 0;

private:
    std::vector<std::string>& log_;
    AdjustableClock& clock_;
};

class FrameTest : public ::testing::Test {
protected:
    FrameTest() : FrameTest(0) {}
    explicit FrameTest(uint32_t clock_start_ms) : platform_(clock_start_ms) {}

    void SetUp() override {
        current_test = this;
        window_ = std::make_unique<HeadlessWindow>(platform_, &FrameTest::WindowProc);
        INPUTDESC desc;
        desc.window = window_->handle;
        ASSERT_EQ(Input_Init(&desc), 1);
        InitACT();
        static const char* names[kActRootCount] = {"a0", "a1", "a2",  "a3",  "a4",  "a5",  "a6",  "a7",
                                                   "a8", "a9", "a10", "a11", "a12", "a13", "a14", "a15"};
        for (int slot = 0; slot < kActRootCount; ++slot)
            AttachACT(slot, MakeACT(&FrameTest::Act, reinterpret_cast<intptr_t>(names[slot])));
        ResetFrameLoop();
        InputState = INPUTSTATE{};
        // The scene as the engine builds it: a screen under the root group,
        // and the view under the screen.
        screen_ = new DxDraw::DxScreenSurface32(nullptr, nullptr);
        screen_->CreateBackBuffer(800, 600);
        root_.AddChild(screen_);
        view_ = new RecordingView(log_, platform_.adjustable);
        screen_->AddChild(view_);
        FrameTargets.root = &root_;
        FrameTargets.screen = screen_;
        // The window's first paint and anything else already queued.
        PumpMessages();
        log_.clear();
    }
    void TearDown() override {
        FrameTargets = FRAMETARGETS{};
        root_.Detach();
        FreeAllACT();
        Input_Reset();
        window_.reset();
        current_test = nullptr;
    }

    // Script lines such as "5 key-down 0x1C", frames counted from now.
    void Schedule(const std::string& text) {
        platform::ScriptParseResult r = platform::ParseScript(text, "");
        ASSERT_TRUE(r.ok) << r.error;
        for (auto& e : r.entries) e.frame += platform_.frame();
        platform_.LoadScript(std::move(r.entries));
    }
    int ActRuns(const std::string& name) const {
        int n = 0;
        for (const auto& s : log_) n += s == name;
        return n;
    }

    static int Act(ACT* act, int msg, intptr_t, intptr_t) {
        if (msg == ACTMSG_RUN && current_test) current_test->log_.push_back(reinterpret_cast<const char*>(act->param));
        return 0;
    }
    // What the shell's window procedure does, with commands handed to the
    // test.
    static LRESULT WindowProc(WindowHandle w, uint32_t m, WPARAM wp, LPARAM lp) {
        FrameTest* t = current_test;
        switch (m) {
            case WM_ACTIVATEAPP: AppActive = wp != 0; return 0;
            case WM_CHAR: NoteCharacterMessage(static_cast<char16_t>(wp), static_cast<uint32_t>(lp)); return 0;
            case WM_CLOSE: QuitRequest = 1; return 0;
            case WM_COMMAND:
                if (t) t->log_.push_back("command " + std::to_string(LowWord(wp)));
                if (t && t->on_command) t->on_command(LowWord(wp));
                return 0;
            default: return DefaultWindowProc(w, m, wp, lp);
        }
    }

    static inline FrameTest* current_test = nullptr;
    FramePlatform platform_;
    std::vector<std::string> log_;
    DxDraw::DxDrawGroup root_;
    DxDraw::DxScreenSurface32* screen_ = nullptr;
    RecordingView* view_ = nullptr;
    std::unique_ptr<HeadlessWindow> window_;
    std::function<void(int)> on_command;
};

}  // namespace nesu::test
