// The frame step's own cost: one RunFrame of an idle scene (nothing dirty,
// no act with a handler, the pacer not waiting) and one input poll, each
// as a share of the 1/60 s frame (counter frame_share; it should stay
// under 0.01).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/frame/frame_rig.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"

namespace nesu {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// The engine's set-up as far as the frame needs it, with the scene empty:
// the screen under the root.
class Engine {
public:
    Engine() {
        SkipFrame = 0;
        PumpMessages();
        RunFrame();  // the first frame paints the new window
    }

private:
    bench::UnpacedPlatform platform_;
    platform::ScopedCurrentPlatform current_{&platform_};
    bench::FrameRig rig_;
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
