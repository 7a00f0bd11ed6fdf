// Blit kernels: the inner loops that combine a rectangle of source pixels
// with a rectangle of target pixels.
//
// Two tables of 64 entries (index = group x 16 + op) exist: the plain one,
// one pixel at a time with table lookups, and the MMX one, whose formulas
// weigh pixels with 16-bit multiplies two pixels per step. Both fill ops
// 0-5, 10 and 11 of every group; the other entries are empty (null). Each
// table gives its own formulas' results exactly; the two differ by rounding
// in places. The tables handed out by PlainKernelTable and MmxKernelTable
// run the most used kernels through SIMD code where the processor allows;
// the reference tables are the formula loops alone. MmxBlitTable is the MMX
// table as Blt draws with it: rows of any width, the MMX kernel on their
// even part and the plain one on an odd last column.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dxdraw/dxsurface/blit_param.h"

namespace nesu::DxDraw {

// (target, source, mask, width, parameters, target pitch, source pitch,
// mask pitch, height). Pitches are signed byte steps to the next row. The
// mask is read only by op 5. MMX kernels take an even width.
using BltKernel = void (*)(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int width, const BLTPARAM* param,
                           ptrdiff_t dst_pitch, ptrdiff_t src_pitch, ptrdiff_t mask_pitch, int height);

struct BltKernelTable {
    BltKernel entry[64];
};

inline constexpr int kBltOpCount = 16;
inline constexpr int kBltGroupCount = 4;
inline constexpr int KernelIndex(int group, int op) { return group * 16 + op; }
inline constexpr bool IsFilledOp(int op) { return (op >= 0 && op <= 5) || op == 10 || op == 11; }

const BltKernelTable& PlainKernelTable();
const BltKernelTable& MmxKernelTable();
const BltKernelTable& MmxBlitTable();
const BltKernelTable& PlainReferenceTable();
const BltKernelTable& MmxReferenceTable();

// Which vector code the fast kernels use. Chosen at start-up as the best
// the processor has; tests switch it to compare every level.
enum class BlitSimd { kNone = 0, kSse2 = 1, kAvx2 = 2 };
BlitSimd BestBlitSimd();
BlitSimd GetBlitSimd();
// Sets the level (limited to what the processor has); returns the old one.
BlitSimd SetBlitSimd(BlitSimd level);

}  // namespace nesu::DxDraw
