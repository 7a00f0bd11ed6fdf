// Lookup tables of the blit kernels. Constant data, built at compile time.
#pragma once

#include <cstdint>

namespace nesu::DxDraw {

struct BlitLookupTables {
    // MulTable: mul[k][v] = floor(v x k / 255).
    uint8_t mul[256][256];
    // ScaleTable: scale[k][v] = floor(v x k / 256), k = 0..256.
    uint8_t scale[257][256];
    // MMX weights: weight[x] = 0 for x = 0, x + 1 above; inverse = 256 - weight.
    uint16_t weight[256];
    uint16_t inverse_weight[256];
    // New transparency bytes of groups 1 and 2, indexed [target][source]:
    // max(0, sT + dT - 255) and 255 - max(0, sT - dT).
    uint8_t group1[256][256];
    uint8_t group2[256][256];
    // clamp[i] = clamp(i - 256, 0, 255), the mask weight of op 5.
    uint8_t clamp[768];
};

extern const BlitLookupTables kBlitTables;

}  // namespace nesu::DxDraw
