// The vector row loops behind the fast kernel tables, one set per
// instruction set. Each loop handles whole vectors of pixels and passes the
// columns left at the end of the rows to `tail`, the same table's formula
// loop, so every byte is the formula's. Every pixel is read and written
// once, so the order of the two parts does not matter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dxdraw/dxsurface/kernel.h"

namespace nesu::DxDraw {

struct FastRowArgs {
    uint32_t color_mask;    // AND mask of the source (the transparency byte passes)
    int level;              // already limited to the op's range
    BltKernel tail;         // formula loop for the pixels after the last vector
    const BLTPARAM* param;  // handed to `tail`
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
};

// Whether the AVX2 loops are built in (callable on any processor).
bool Avx2RowTableBuiltIn();

// Null when the instruction set is not built in. Avx2RowTable may only be
// called on a processor with AVX2.
const FastRowTable* Sse2RowTable();
const FastRowTable* Avx2RowTable();

}  // namespace nesu::DxDraw
