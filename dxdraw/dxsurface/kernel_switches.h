// How each kernel table reads the parameter block: the alpha and colour
// switches and the level range of every op.
#pragma once

#include <cstdint>

#include "dxdraw/dxsurface/blit_param.h"

namespace nesu::DxDraw {

struct KernelSwitches {
    bool alpha;
    bool color;
};

// The plain kernels read bits 16-23 of the flags as one byte: only 0x01,
// 0x04 and 0x05 switch alpha, colour or both on. Op 5 tests bit 16 alone for
// its alpha. Blt never leaves other bits there, but the quads pass the flags
// as the caller gave them.
inline KernelSwitches PlainSwitches(int op, uint32_t flags) {
    const uint32_t byte = (flags >> 16) & 0xFF;
    KernelSwitches s{byte == 0x01 || byte == 0x05, byte == 0x04 || byte == 0x05};
    if (op == 5) s.alpha = (flags & BLT_ALPHA) != 0;
    return s;
}

// The MMX kernels test bit 16 alone and always AND the source with the
// colour, which Blt makes all ones when BLT_COLOR is off.
inline KernelSwitches MmxSwitches(uint32_t flags) { return {(flags & BLT_ALPHA) != 0, true}; }

// The level range each op accepts: 0..512 for ops 1, 2 (with or without
// alpha) and 5, 0..256 for the others. Levels outside are clamped.
inline int ClampLevel(int op, int level) {
    const int top = (op == 1 || op == 2 || op == 5) ? 512 : 256;
    return level < 0 ? 0 : level > top ? top : level;
}

// The AND mask of the colour bytes; the transparency byte always passes.
inline uint32_t ColorMask(bool color_on, uint32_t color) { return color_on ? (color | 0xFF000000u) : 0xFFFFFFFFu; }

// Whether op 0 gives the same bytes in both tables with these parameters:
// neither table blends by transparency and both AND the source with the same
// mask. The MMX table's copy is then the plain one in every column. (Without
// bit 16 the plain table's alpha is off too; its colour is on for the byte
// 0x04 alone, the MMX table's always.)
inline bool CopiesAlikeInBothTables(const BLTPARAM& p) {
    const bool alpha = (p.flags & BLT_ALPHA) != 0;
    const bool plain_color = ((p.flags >> 16) & 0xFF) == 0x04;
    const bool all_ones = (p.color | 0xFF000000u) == 0xFFFFFFFFu;
    return (!alpha) & (plain_color | all_ones);
}

}  // namespace nesu::DxDraw
