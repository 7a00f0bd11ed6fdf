// The vector row loops behind the fast kernel tables, one set per
// instruction set. Each loop takes any width of at least 1 and gives every
// byte of its table's formula loop: whole vectors along the row, one more
// vector ending at the row's last pixel when the width is not a whole number
// of vectors (loaded before the row is written, so the pixels it shares with
// the vector before it get the same bytes twice), and rows narrower than a
// vector gathered several to a vector. The loops read each source and target
// pixel before writing it, so they serve only source and target blocks that
// do not overlap in memory; the caller runs the formula loop otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dxdraw/dxsurface/kernel.h"

namespace nesu::DxDraw {

struct FastRowArgs {
    uint32_t color_mask;  // AND mask of the source (the transparency byte passes)
    int level;            // already limited to the op's range
};

using FastRows = void (*)(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch,
                          int height, const FastRowArgs& args);

// The kernels that have vector code.
enum FastFormula {
    kFastCopy,        // op 0
    kFastCopyAlpha,   // op 0 with BLT_ALPHA
    kFastBright,      // op 1
    kFastConst,       // op 2
    kFastConstAlpha,  // op 2 with BLT_ALPHA
    kFastFormulaCount
};

struct FastRowTable {
    // [0] the plain table's formulas, [1] the MMX table's; then formula, group.
    FastRows rows[2][kFastFormulaCount][4];
    // Whole pixels moved unchanged (op 0 of group 0 without a colour).
    FastRows move;
};

// Whether the AVX2 loops are built in (callable on any processor).
bool Avx2RowTableBuiltIn();

// Null when the instruction set is not built in. Avx2RowTable may only be
// called on a processor with AVX2.
const FastRowTable* Sse2RowTable();
const FastRowTable* Avx2RowTable();

}  // namespace nesu::DxDraw
