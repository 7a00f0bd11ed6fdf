/*
 * Computes the blit kernels' products, weights and clamped values once, so that pixel loops can
 * look them up.
 */
#include "dxdraw/dxsurface/kernel_tables.h"

namespace nesu::DxDraw {

namespace {

constexpr BlitLookupTables MakeTables() {
    BlitLookupTables t{};
    for (int k = 0; k < 256; ++k)
        for (int v = 0; v < 256; ++v) t.mul[k][v] = static_cast<uint8_t>(v * k / 255);
    for (int k = 0; k <= 256; ++k)
        for (int v = 0; v < 256; ++v) t.scale[k][v] = static_cast<uint8_t>(v * k / 256);
    for (int x = 0; x < 256; ++x) {
        // Skipping 1 gives 255 the full weight 256 and the inverse 0, so that end of a blend is
        // exact.
        t.weight[x] = static_cast<uint16_t>(x == 0 ? 0 : x + 1);
        t.inverse_weight[x] = static_cast<uint16_t>(256 - t.weight[x]);
    }
    for (int d = 0; d < 256; ++d) {
        for (int s = 0; s < 256; ++s) {
            const int sum = s + d - 255;
            const int diff = s - d;
            t.group1[d][s] = static_cast<uint8_t>(sum > 0 ? sum : 0);
            t.group2[d][s] = static_cast<uint8_t>(255 - (diff > 0 ? diff : 0));
        }
    }
    // Op 5 indexes this by mask byte plus level, at most 255 + 512 = 767.
    for (int i = 0; i < 768; ++i) {
        const int v = i - 256;
        t.clamp[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return t;
}

}  // namespace

// constinit stops the build if the tables would need initialising at run time.
constinit const BlitLookupTables kBlitTables = MakeTables();

}  // namespace nesu::DxDraw
