// DxDraw::BLTPARAM, the blit parameter block, and its flags.
#pragma once

#include <cstdint>

namespace nesu::DxDraw {

class DxSurface;

// Flag bits. Bits 0-7 hold the kernel index (group x 16 + op).
inline constexpr uint32_t BLT_INDEXMASK = 0xFF;
inline constexpr uint32_t BLT_ALPHA = 0x10000;           // blend by the source pixel's transparency
inline constexpr uint32_t BLT_COLOR = 0x40000;           // AND the source's colour bytes with `color`
inline constexpr uint32_t BLT_KEEPOPACITY = 0x10000000;  // no shortcuts for kernel index 2

// Owned by the caller; blits read it and never change it.
struct BLTPARAM {
    uint32_t flags = 0;
    // An opacity 0..256 (256 full) for most ops, 0..512 for ops 1, 2 and 5.
    int16_t level = 0;
    uint32_t color = 0;         // 0x00RRGGBB, used with BLT_COLOR
    DxSurface* mask = nullptr;  // mask image of ops 5 and 6, not owned
};

}  // namespace nesu::DxDraw
