// Presenting frames of a typical game scene through the view tree, against
// the same blits done directly on the back buffer in the same run.
//
// The scene: an opaque 800 x 600 background, two character sprites with
// per-pixel transparency, and the message window: its background at
// constant opacity, with the message text and the speaker's name as
// text-sized sprites with per-pixel transparency. The `ratio` counter is
// the presentation's time over the direct blits' time; the tree walk and
// dirty bookkeeping should keep it at 1.10 or below. `tree_us` is the time
// of one presented frame. The flush of one glyph cell is measured for
// comparison only: its fixed cost (about 1.3x its direct blits) is no goal,
// as a frame that prints message text takes a small share of a frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/dxdraw/anchor_timing.h"
#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/dxsurface/library_init.h"
#include "dxdraw/rect_ops.h"
#include "platform/presenter.h"

namespace nesu::DxDraw {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A picture with a typical transparency pattern: `opaqueFrom` to `opaqueTo`
// of each row opaque, a soft edge of 8 pixels either side, the rest
// invisible; colours vary across the picture.
DxSurface32* Picture(int w, int h, int opaqueFrom, int opaqueTo, uint32_t seed) {
    auto* s = static_cast<DxSurface32*>(CreateSurface(32));
    s->Create(w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = s->GetPixelAddress(0, y);
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(x * 3 + seed);
            p[1] = static_cast<uint8_t>(y * 5 + seed * 7);
            p[2] = static_cast<uint8_t>((x ^ y) + seed * 13);
            int t;
            if (x >= opaqueFrom && x < opaqueTo)
                t = 0;
            else if (x >= opaqueFrom - 8 && x < opaqueFrom)
                t = (opaqueFrom - x) * 30;
            else if (x >= opaqueTo && x < opaqueTo + 8)
                t = (x - opaqueTo + 1) * 30;
            else
                t = 255;
            p[3] = static_cast<uint8_t>(t);
        }
    }
    return s;
}

// Text: rows of 24 x 24 glyph cells, a few opaque strokes in each cell on a
// transparent ground.
void DrawText(DxSurface32* s, int cells) {
    s->Fill(nullptr, 0, 0);
    const int perRow = s->GetWidth() / 24;
    for (int c = 0; c < cells; ++c) {
        int cx = (c % perRow) * 24, cy = (c / perRow) * 32;
        if (cy + 24 > s->GetRowCount()) break;
        s->FillXYWH(cx + 3, cy + 4, 18, 2, 0xFFFFFF, 255);
        s->FillXYWH(cx + 11, cy + 4, 2, 18, 0xFFFFFF, 255);
        s->FillXYWH(cx + 4, cy + 12, 16, 2, 0xFFFFFF, 200);
    }
}

struct Scene {
    struct Placed {
        DxSprite* sprite;
        DxSurface* source;
    };

    Scene() {
        InitBlitter();
        screen = new DxScreenSurface32(nullptr, nullptr);
        screen->CreateBackBuffer(kWidth, kHeight);
        root.AddChild(screen);

        auto* layers = new DxDrawGroup;
        screen->AddChild(layers);
        Add(layers, Picture(kWidth, kHeight, 0, kWidth, 1), 0, 0, 0);
        Add(layers, Picture(360, 560, 60, 300, 2), 40, 40, BLT_ALPHA);
        Add(layers, Picture(360, 560, 80, 290, 3), 400, 40, BLT_ALPHA);

        window = new DxDrawGroup;
        window->SetPos(0, 400);
        screen->AddChild(window);
        DxSprite* back = Add(window, Picture(kWidth, 200, 0, kWidth, 4), 0, 0, 2);
        back->m_Blt.level = 192;
        Add(window, Picture(160, 32, 8, 152, 5), 24, 8, BLT_ALPHA);  // name plate
        text = new DxSurfaceSprite32(720, 128);
        DrawText(text, 90);
        text->m_Blt.flags = BLT_ALPHA;
        text->SetPos(40, 48);
        window->AddChild(text);
        placed.push_back({text, text});

        Present();  // settle every rectangle
    }
    ~Scene() {
        root.Detach();
        for (DxSurface* s : pictures) s->Release();
    }

    DxSprite* Add(ssGroup* parent, DxSurface32* pic, int x, int y, uint32_t flags) {
        pictures.push_back(pic);
        auto* s = new DxSprite(pic, nullptr, flags);
        s->SetPos(x, y);
        parent->AddChild(s);
        placed.push_back({s, pic});
        return s;
    }

    // One presented frame without the copy to a window.
    void Present() {
        DRAWCONTEXT ctx;
        root.Draw(&ctx);
    }

    DxSurface32* Back() const { return static_cast<DxSurface32*>(screen->GetBackBuffer()); }

    // The blits a redraw of `area` makes, done directly.
    void DirectRedraw(const RECT& area) const {
        DxSurface32* back = Back();
        back->Fill(&area, 0, 0);
        for (const Placed& p : placed) {
            const RECT& r = p.sprite->m_rcCurrent;
            if (IsRectEmpty(IntersectRects(r, area))) continue;
            TEXANIM f;
            p.sprite->GetSpriteInfo(&f);
            RECT src{f.left, f.top, f.right, f.bottom};
            back->Blt(r.left, r.top, p.source, &src, &area, &p.sprite->m_Blt);
        }
    }

    DxDrawGroup root;
    DxScreenSurface32* screen = nullptr;
    DxDrawGroup* window = nullptr;
    DxSurfaceSprite32* text = nullptr;
    std::vector<DxSurface*> pictures;
    std::vector<Placed> placed;
};

// Runs `tree` as the benchmark, then measures it and `direct` the same way
// (the best of a few rounds) for the counters: `ratio` is tree over direct.
template <class Tree, class Direct>
void Compare(benchmark::State& state, Tree tree, Direct direct) {
    for (auto _ : state) tree();
    const double treeSeconds = bench::SecondsPerCall(tree);
    const double directSeconds = bench::SecondsPerCall(direct);
    state.counters["ratio"] = treeSeconds / directSeconds;
    state.counters["tree_us"] = treeSeconds * 1e6;
    state.counters["direct_us"] = directSeconds * 1e6;
}

void BM_FlushFullFrame(benchmark::State& state) {
    Scene scene;
    const RECT all{0, 0, kWidth, kHeight};
    Compare(
        state,
        [&] {
            scene.screen->FlushDirty(nullptr, true, nullptr, false);
            scene.screen->OnMessage(VIEWMSG_ENDFRAME, 0, 0);
            scene.screen->GetDirtyList()->Reset(0);
        },
        [&] { scene.DirectRedraw(all); });
}
BENCHMARK(BM_FlushFullFrame)->Name("dxdraw/scene/flush_full_frame_800x600")->Unit(benchmark::kMicrosecond);

void BM_FlushOneGlyphCell(benchmark::State& state) {
    Scene scene;
    // A cell of the text surface, and where it lies on the screen.
    const RECT cell{240, 32, 272, 64};
    const RECT& at = scene.text->m_rcCurrent;
    const RECT onScreen{at.left + cell.left, at.top + cell.top, at.left + cell.right, at.top + cell.bottom};
    // The frame must redraw and present exactly that cell.
    platform::RecordingPresenter window(kWidth, kHeight);
    DRAWCONTEXT ctx;
    ctx.window = &window;
    scene.text->AddUpdateRect(&cell);
    scene.root.Draw(&ctx);
    if (window.presented() != std::vector<RECT>{onScreen}) {
        state.SkipWithError("the frame does not present just the changed cell");
        return;
    }
    Compare(
        state,
        [&] {
            scene.text->AddUpdateRect(&cell);
            scene.Present();
        },
        [&] { scene.DirectRedraw(onScreen); });
}
BENCHMARK(BM_FlushOneGlyphCell)->Name("dxdraw/scene/flush_one_glyph_cell_32x32")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nesu::DxDraw

BENCHMARK_MAIN();
