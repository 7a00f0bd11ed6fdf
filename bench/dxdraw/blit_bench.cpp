// The kernels the game uses most, through DxSurface32::Blt, at the sizes of
// a full frame, the message window, icons and odd widths; each compared in
// the same run with memcpy of the same bytes and with pixman's OVER of
// a8r8g8b8 on the same buffers (counters x_memcpy and x_pixman: our time
// divided by theirs). Also Stretch of a full frame to a thumbnail against a
// full-frame copy (x_copy).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <string>

#include "bench/dxdraw/anchor_timing.h"
#include "dxdraw/dxsurface/library_init.h"
#include "dxdraw/dxsurface/surface.h"

namespace nesu::DxDraw {
namespace {

// Registers its benchmarks while static objects are initialised, so they are known before the
// library's main runs them. Each case fills its own surfaces with seeded noise, runs the measured
// loop, then times the same lambda again with SecondsPerCall beside its anchors. The counters are
// therefore ratios of best-round times, not of the loop's reported time. Both benchmark functions
// set the MMX switch after InitBlitter and put it back to 0 at the end.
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

void BM_Blt(benchmark::State& state, const Kernel& k, bool mmx, int w, int h) {
    InitBlitter();
    EnableMMX(mmx);
    DxSurface* src = RandomSurface(w, h, 1);
    DxSurface* dst = RandomSurface(w, h, 2);
    BLTPARAM p;
    p.flags = k.flags;
    p.level = static_cast<int16_t>(k.level);
    p.color = 0x80FF40;
    // dst is not refilled between calls, so a blending kernel works on the result of the call
    // before.
    auto blt = [&] { benchmark::DoNotOptimize(dst->Blt(0, 0, src, nullptr, nullptr, &p)); };
    for (auto _ : state) blt();

    const size_t bytes = src->GetPixelBytes();
    pixman_image_t* ps = PixmanOver(src);
    pixman_image_t* pd = PixmanOver(dst);
    const double ours = bench::SecondsPerCall(blt);
    const double copy = bench::SecondsPerCall([&] {
        std::memcpy(dst->GetPixels(), src->GetPixels(), bytes);
        // Makes the copied bytes count as used, so the compiler can't drop the memcpy.
        benchmark::ClobberMemory();
    });
    const double over = bench::SecondsPerCall(
        [&] { pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, w, h); });
    state.counters["x_memcpy"] = ours / copy;
    state.counters["x_pixman"] = ours / over;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    pixman_image_unref(ps);
    pixman_image_unref(pd);
    src->Release();
    dst->Release();
    EnableMMX(0);
}

// Both sides of 800 x 600 shrink by about 5.71, so the shape is kept. Stretch writes 14,700 pixels
// where the anchor copies 480,000; a ratio of 1 means the thumbnail costs as much as moving the
// whole frame.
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
// Names: dxdraw/blt/<kernel>/<mmx|plain>/<width>x<height>, dxdraw/stretch/...
const bool kRegistered = [] {
    // Six kernels, two switch settings and eight sizes make 96 benchmarks.
    for (const Kernel& k : kKernels)
        for (bool mmx : {true, false})
            for (const auto& size : kSizes) {
                const std::string name = std::string("dxdraw/blt/") + k.name + (mmx ? "/mmx/" : "/plain/") +
                                         std::to_string(size[0]) + "x" + std::to_string(size[1]);
                // MinTime bounds only the library's loop; the SecondsPerCall rounds come on top.
                benchmark::RegisterBenchmark(name.c_str(), BM_Blt, k, mmx, size[0], size[1])->MinTime(0.05);
            }
    for (bool mmx : {true, false}) {
        const std::string name = std::string("dxdraw/stretch/800x600_to_140x105/") + (mmx ? "mmx" : "plain");
        benchmark::RegisterBenchmark(name.c_str(), BM_StretchToThumbnail, mmx)->MinTime(0.05);
    }
    return true;
}();

}  // namespace
}  // namespace nesu::DxDraw

BENCHMARK_MAIN();
