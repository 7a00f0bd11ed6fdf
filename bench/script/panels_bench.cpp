// The fade of a picture onto the screen (FlushPendingScreen from a solid
// fill: 129 frames of the fade and the frame that shows the picture), per
// frame through the whole frame step on the headless backend, against the
// kernel work each of those frames does, done directly on the back buffer:
// the dirty area cleared, ScreenSprite copied and the picture blended over
// it at constant opacity.
//   x_blits   a frame whose window presents nothing / that work (goal <= 1.1)
//   x_blend   the same frame / the blend alone
//   x_shown   a frame presented to the headless backend's window copy /
//             that work (the copy into the recorded window image is the
//             backend's, not a blit of the frame)
#include <benchmark/benchmark.h>

#include "bench/dxdraw/anchor_timing.h"
#include "bench/frame/frame_rig.h"
#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/dxsurface/library_init.h"
#include "platform/headless/headless_platform.h"
#include "script/frame/frame_loop.h"
#include "script/panels/screen_effects.h"
#include "script/state/game_state.h"

namespace nesu {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFramesPerFlush = 130;

DxDraw::DxSurface32* Picture(uint32_t seed) {
    auto* s = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
    s->Create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = s->GetPixelAddress(0, y);
        for (int x = 0; x < kWidth; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(x * 3 + seed);
            p[1] = static_cast<uint8_t>(y * 5 + seed * 7);
            p[2] = static_cast<uint8_t>((x ^ y) + seed * 13);
            p[3] = 0;
        }
    }
    return s;
}

// The engine's set-up as far as frames need it, and the scene graph of a
// script run with a picture on screen and another waiting on BackSurface.
// The headless backend with a window that presents nothing: every call
// goes to the backend's own window but the frame's copy.
class QuietWindow : public platform::Window {
public:
    explicit QuietWindow(platform::Window& real) : real_(real) {}
    bool Create(const platform::WindowOptions& desc) override { return real_.Create(desc); }
    bool IsOpen() const override { return real_.IsOpen(); }
    void SetTitle(std::u16string_view title) override { real_.SetTitle(title); }
    platform::Presenter& presenter() override { return none_; }
    bool PollEvent(platform::Event& out) override { return real_.PollEvent(out); }
    void WaitEvent() override { real_.WaitEvent(); }
    void PostCommand(int id) override { real_.PostCommand(id); }
    void SetMenu(platform::Menu* menu) override { real_.SetMenu(menu); }
    void AttachMenu(bool attached) override { real_.AttachMenu(attached); }
    bool IsMenuAttached() const override { return real_.IsMenuAttached(); }
    void SetAccelerators(std::vector<platform::Accelerator> table) override {
        real_.SetAccelerators(std::move(table));
    }

private:
    class NoPresenter : public platform::Presenter {
    public:
        void Present(const platform::PixelView&, const RECT&) override {}
    };
    platform::Window& real_;
    NoPresenter none_;
};

class BenchPlatform : public platform::HeadlessPlatform {
public:
    platform::Window& window() override {
        return present ? HeadlessPlatform::window() : static_cast<platform::Window&>(quiet_);
    }
    bool present = true;

private:
    QuietWindow quiet_{HeadlessPlatform::window()};
};

class Game {
public:
    Game() {
        DxDraw::InitBlitter();
        SkipFrame = 1;
        SceneRoot = new DxDraw::DxDrawGroup;
        rig_.screen->AddChild(SceneRoot);
        for (auto*& layer : SceneLayers) {
            layer = new DxDraw::DxDrawGroup;
            SceneRoot->AddChild(layer);
        }
        shown = Picture(1);
        ScreenSprite = new DxDraw::DxSprite(shown, nullptr, 0);
        SceneLayers[0]->AddChild(ScreenSprite);
        BackSurface = Picture(2);
        ConfigData = DefaultConfigData();
        PumpMessages();
        WaitFrame();
    }
    ~Game() {
        ScreenSprite->SetSurface(nullptr);
        ScreenSprite->Destroy();
        ScreenSprite = nullptr;
        shown->Release();
        BackSurface->Release();
        BackSurface = nullptr;
        SceneRoot->Destroy();
        SceneRoot = nullptr;
        for (auto*& layer : SceneLayers) layer = nullptr;
    }

    void Flush() {
        PendingScreen = PENDING_PICTURE | PENDING_FILL;
        FlushPendingScreen();
    }
    DxDraw::DxSurface32* Back() const { return static_cast<DxDraw::DxSurface32*>(rig_.screen->GetBackBuffer()); }

    BenchPlatform platform;
    DxDraw::DxSurface32* shown = nullptr;

private:
    platform::ScopedCurrentPlatform current_{&platform};
    bench::FrameRig rig_;
};

void BM_FadeFrame(benchmark::State& state) {
    Game game;
    game.platform.present = false;
    for (auto _ : state) game.Flush();
    const double frame = bench::SecondsPerCall([&] { game.Flush(); }, 0.2, 5) / kFramesPerFlush;
    game.platform.present = true;
    const double shownFrame = bench::SecondsPerCall([&] { game.Flush(); }, 0.2, 5) / kFramesPerFlush;
    DxDraw::BLTPARAM blend;
    blend.flags = 2;
    blend.level = 128;
    const RECT all{0, 0, kWidth, kHeight};
    const double blits = bench::SecondsPerCall([&] {
        DxDraw::DxSurface32* back = game.Back();
        back->Fill(&all, 0, 0);
        back->Blt(0, 0, game.shown, nullptr, &all, nullptr);
        back->Blt(0, 0, BackSurface, nullptr, &all, &blend);
    });
    const double blendAlone =
        bench::SecondsPerCall([&] { game.Back()->Blt(0, 0, BackSurface, nullptr, &all, &blend); });
    state.counters["x_blits"] = frame / blits;
    state.counters["x_blend"] = frame / blendAlone;
    state.counters["x_shown"] = shownFrame / blits;
    state.counters["frame_us"] = frame * 1e6;
    state.counters["blits_us"] = blits * 1e6;
}
BENCHMARK(BM_FadeFrame)->Name("script/panels/flush_pending_screen_fade_frame")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesu

BENCHMARK_MAIN();
