// The frame step's own cost: one RunFrame of an idle scene (nothing dirty,
// no act with a handler, the pacer not waiting) and one input poll, each
// as a share of the 1/60 s frame (counter frame_share; it should stay
// under 0.01).
#include <benchmark/benchmark.h>

#include <chrono>

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/input/input.h"
#include "dxdraw/window/window_message.h"
#include "lib/act.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"

namespace nesu {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// The headless clock with a pacer that does not wait at all.
class UnpacedPlatform : public platform::HeadlessPlatform {
public:
    class UnpacedClock : public platform::Clock {
    public:
        explicit UnpacedClock(HeadlessPlatform& p) : p_(p) {}
        uint32_t Milliseconds() override { return p_.HeadlessPlatform::clock().Milliseconds(); }
        uint64_t Counter() override { return p_.HeadlessPlatform::clock().Counter(); }
        uint64_t CounterFrequency() override { return p_.HeadlessPlatform::clock().CounterFrequency(); }
        platform::LocalDateTime LocalTime() override { return {}; }
        void WaitForNextFrame() override {}

    private:
        HeadlessPlatform& p_;
    };
    UnpacedPlatform() : clock_(*this) {}
    platform::Clock& clock() override { return clock_; }

private:
    UnpacedClock clock_;
};

// The engine's set-up as far as the frame needs it.
class Engine {
public:
    Engine() {
        WindowClassInfo info;
        info.procedure = DefaultWindowProc;
        info.className = u"NESU";
        RegisterWindowClass(info);
        window_ = CreateWindowHandle(0, u"NESU", u"bench", 0, {0, 0, 800, 600}, WindowHandle::kNone, nullptr, nullptr);
        INPUTDESC desc;
        desc.window = window_;
        Input_Init(&desc);
        InitACT();
        // The engine's scene with nothing in it: the screen under the root.
        screen_ = new DxDraw::DxScreenSurface32(nullptr, nullptr);
        screen_->CreateBackBuffer(800, 600);
        root_.AddChild(screen_);
        FrameTargets.root = &root_;
        FrameTargets.screen = screen_;
        SkipFrame = 0;
        PumpMessages();
        RunFrame();  // the first frame paints the new window
    }
    ~Engine() {
        FrameTargets = FRAMETARGETS{};
        root_.Detach();
        FreeAllACT();
        Input_Reset();
        DestroyWindowHandle(window_);
        UnregisterWindowClass(u"NESU");
    }

private:
    UnpacedPlatform platform_;
    platform::ScopedCurrentPlatform current_{&platform_};
    WindowHandle window_ = WindowHandle::kNone;
    DxDraw::DxDrawGroup root_;
    DxDraw::DxScreenSurface32* screen_ = nullptr;
};

template <class F>
void Measure(benchmark::State& state, F&& step) {
    Engine engine;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["frame_share"] = seconds / static_cast<double>(state.iterations()) / kFrameSeconds;
}

void BM_RunFrameIdle(benchmark::State& state) { Measure(state, [] { RunFrame(); }); }
void BM_PollInput(benchmark::State& state) { Measure(state, [] { PollInput(&InputState); }); }

BENCHMARK(BM_RunFrameIdle)->Name("frame/run_frame_idle")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PollInput)->Name("frame/poll_input")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nesu

BENCHMARK_MAIN();
