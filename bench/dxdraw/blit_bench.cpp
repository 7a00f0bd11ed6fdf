// The kernels the game uses most, through DxSurface32::Blt, each compared
// in the same run with memcpy of the same rows and with pixman's OVER of
// a8r8g8b8 on the same buffers and area (counters x_memcpy and x_pixman:
// our time divided by theirs), and with the MMX table on with the plain
// table's time for the same blit (x_plain).
//
// Two set-ups: surfaces exactly as large as the blit (full frame, message
// window, icons, odd widths), where the rows of the copy lie back to back
// and the memcpy anchor is one move of the whole block; and narrow areas
// (1 to 8 pixels by 48 rows, 24 x 24, 48 x 48) between 800 x 600 surfaces
// at an odd position, as glyph edges, the page cursor and button rims are
// drawn, where the anchor is one memcpy per row.
//
// Goals, at every size of both set-ups and with either table:
//   alpha (per-pixel transparency)  x_pixman <= 1.0
//   copy                            x_memcpy <= 1.1, x_plain <= 1.0
// (The MMX table's copy is the plain table's kernel, so its x_plain is 1
// within the noise of the run. A whole-surface copy of a few hundred bytes
// costs the call's own work, clipping, parameters, kernel choice and update
// rectangle, beside memcpy's few nanoseconds for the block: its x_memcpy
// shows that fixed cost.)
// Also Stretch of a full frame to a thumbnail against a full-frame copy
// (x_copy).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "bench/dxdraw/anchor_timing.h"
#include "dxdraw/dxsurface/library_init.h"
#include "dxdraw/dxsurface/surface.h"

namespace nesu::DxDraw {
namespace {

struct Kernel {
    const char* name;
    uint32_t flags;
    int level;
};
const Kernel kKernels[] = {
    {"copy", 0, 0},
    {"alpha", BLT_ALPHA, 0},
    {"bright", 1, 160},
    {"opacity", 2, 160},
    {"alpha_opacity", BLT_ALPHA | 2, 160},
    {"color", BLT_COLOR, 0},
};
const int kSizes[][2] = {{800, 600}, {800, 200}, {48, 48}, {24, 24}, {1, 48}, {3, 48}, {5, 48}, {799, 600}};
// Narrow areas inside 800 x 600 surfaces, drawn at kAt on both.
const int kNarrowSizes[][2] = {{1, 48}, {2, 48}, {3, 48}, {4, 48}, {5, 48},
                                {6, 48}, {7, 48}, {8, 48}, {24, 24}, {48, 48}};
const Kernel* const kNarrowKernels[] = {&kKernels[0], &kKernels[1]};
constexpr int kSurfaceWidth = 800, kSurfaceHeight = 600;
constexpr POINT kAt{333, 277};

// Every byte is noise, the alpha byte included, and a fixed seed gives the same pixels on each
// run. The caller must Release the surface.
DxSurface* RandomSurface(int w, int h, uint32_t seed) {
    DxSurface* s = CreateSurface(32);
    s->Create(w, h);
    std::mt19937 rng(seed);
    uint8_t* p = s->GetPixels();
    for (size_t i = 0; i < s->GetPixelBytes(); ++i) p[i] = static_cast<uint8_t>(rng());
    return s;
}

// Pixman works on the surface's own memory here and copies nothing, so the image must be dropped
// before the surface. The stride is in bytes.
pixman_image_t* PixmanOver(DxSurface* s) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, s->GetWidth(), s->GetRowCount(),
                                    reinterpret_cast<uint32_t*>(s->GetPixels()), static_cast<int>(s->GetRowBytes()));
}

// A w x h blit: of whole surfaces that size (inside = false), or at kAt
// between 800 x 600 surfaces.
void BM_Blt(benchmark::State& state, const Kernel& k, bool mmx, int w, int h, bool inside) {
    InitBlitter();
    EnableMMX(mmx);
    const int sw = inside ? kSurfaceWidth : w, sh = inside ? kSurfaceHeight : h;
    const int x = inside ? kAt.x : 0, y = inside ? kAt.y : 0;
    DxSurface* src = RandomSurface(sw, sh, 1);
    DxSurface* dst = RandomSurface(sw, sh, 2);
    BLTPARAM p;
    p.flags = k.flags;
    p.level = static_cast<int16_t>(k.level);
    p.color = 0x80FF40;
    const RECT area{x, y, x + w, y + h};
    auto blt = [&] { benchmark::DoNotOptimize(dst->Blt(x, y, src, &area, nullptr, &p)); };
    for (auto _ : state) blt();

    pixman_image_t* ps = PixmanOver(src);
    pixman_image_t* pd = PixmanOver(dst);
    // The rows of the area, in one move when they lie back to back.
    const auto row = static_cast<size_t>(4 * w);
    uint8_t* const dst_rows = dst->GetPixelAddress(x, y);
    const uint8_t* const src_rows = src->GetPixelAddress(x, y);
    const ptrdiff_t pitch = dst->GetPitch();
    auto copy = [&] {
        if (!inside) {
            std::memcpy(dst->GetPixels(), src->GetPixels(), row * static_cast<size_t>(h));
        } else {
            for (ptrdiff_t r = 0; r < h; ++r) std::memcpy(dst_rows + r * pitch, src_rows + r * pitch, row);
        }
        benchmark::ClobberMemory();
    };
    auto over = [&] { pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, x, y, 0, 0, x, y, w, h); };
    // Rounds of each in turns, the shortest of each kept, so that a spell of
    // load on the machine falls on ours and the anchors alike.
    constexpr double kRound = 0.004;
    const long ours_calls = bench::CallsPerRound(blt, kRound);
    const long copy_calls = bench::CallsPerRound(copy, kRound);
    const long over_calls = bench::CallsPerRound(over, kRound);
    double ours = 1e30, copied = 1e30, overed = 1e30, plain = 1e30;
    for (int turn = 0; turn < 9; ++turn) {
        ours = std::min(ours, bench::SecondsPerCallOfRound(blt, ours_calls));
        copied = std::min(copied, bench::SecondsPerCallOfRound(copy, copy_calls));
        overed = std::min(overed, bench::SecondsPerCallOfRound(over, over_calls));
        if (mmx) {
            EnableMMX(0);
            plain = std::min(plain, bench::SecondsPerCallOfRound(blt, ours_calls));
            EnableMMX(1);
        }
    }
    state.counters["x_memcpy"] = ours / copied;
    state.counters["x_pixman"] = ours / overed;
    if (mmx) state.counters["x_plain"] = ours / plain;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(row) * h);
    pixman_image_unref(ps);
    pixman_image_unref(pd);
    src->Release();
    dst->Release();
    EnableMMX(0);
}

void BM_StretchToThumbnail(benchmark::State& state, bool mmx) {
    InitBlitter();
    EnableMMX(mmx);
    DxSurface* frame = RandomSurface(800, 600, 3);
    DxSurface* copy = RandomSurface(800, 600, 4);
    DxSurface* thumb = RandomSurface(140, 105, 5);
    const RECT target{0, 0, 140, 105};
    auto stretch = [&] { thumb->Stretch(&target, frame, nullptr); };
    for (auto _ : state) stretch();
    const double ours = bench::SecondsPerCall(stretch);
    const double full = bench::SecondsPerCall([&] { copy->Blt(0, 0, frame, nullptr, nullptr, nullptr); });
    state.counters["x_copy"] = ours / full;
    frame->Release();
    copy->Release();
    thumb->Release();
    EnableMMX(0);
}

// Names: dxdraw/blt/<kernel>/<mmx|plain>/<width>x<height>, the narrow
// areas ending in _in_800x600; dxdraw/stretch/...
const bool kRegistered = [] {
    auto add = [](const Kernel& k, bool mmx, const int size[2], bool inside) {
        const std::string name = std::string("dxdraw/blt/") + k.name + (mmx ? "/mmx/" : "/plain/") +
                                 std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                 (inside ? "_in_800x600" : "");
        benchmark::RegisterBenchmark(name.c_str(), BM_Blt, k, mmx, size[0], size[1], inside)->MinTime(0.05);
    };
    for (const Kernel& k : kKernels)
        for (bool mmx : {true, false})
            for (const auto& size : kSizes) add(k, mmx, size, false);
    for (const Kernel* k : kNarrowKernels)
        for (bool mmx : {true, false})
            for (const auto& size : kNarrowSizes) add(*k, mmx, size, true);
    for (bool mmx : {true, false}) {
        const std::string name = std::string("dxdraw/stretch/800x600_to_140x105/") + (mmx ? "mmx" : "plain");
        benchmark::RegisterBenchmark(name.c_str(), BM_StretchToThumbnail, mmx)->MinTime(0.05);
    }
    return true;
}();

}  // namespace
}  // namespace nesu::DxDraw

BENCHMARK_MAIN();
