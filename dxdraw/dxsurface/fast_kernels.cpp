// The kernel tables the blits use: the formula loops, with the most used
// kernels (copy, copy by per-pixel transparency, brightness, constant
// opacity with and without per-pixel transparency, colour copy) sent through
// vector row loops of the chosen instruction set; and the MMX table as Blt
// draws with it, whole rows of any width.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

#include "dxdraw/dxsurface/fast_rows.h"
#include "dxdraw/dxsurface/kernel.h"
#include "dxdraw/dxsurface/kernel_switches.h"

namespace nesu::DxDraw {

namespace {

BlitSimd DetectSimd() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && Avx2RowTableBuiltIn()) return BlitSimd::kAvx2;
    if (__builtin_cpu_supports("sse2") && Sse2RowTable()) return BlitSimd::kSse2;
#endif
    return BlitSimd::kNone;
}

const FastRowTable* RowsFor(BlitSimd level) {
    switch (level) {
        case BlitSimd::kAvx2: return Avx2RowTable();
        case BlitSimd::kSse2: return Sse2RowTable();
        default: return nullptr;
    }
}

std::atomic<BlitSimd> g_simd{BestBlitSimd()};
// The row loops of g_simd; none (the formula loops alone) until set up.
std::atomic<const FastRowTable*> g_rows{RowsFor(BestBlitSimd())};

const FastRowTable* ActiveRows() { return g_rows.load(std::memory_order_relaxed); }

// The bytes from the lowest to one past the highest a block of rows covers.
struct Span {
    uintptr_t low, high;
};
Span RowsSpan(const uint8_t* p, int width, ptrdiff_t pitch, int height) {
    const auto start = reinterpret_cast<uintptr_t>(p);
    const auto last = static_cast<uintptr_t>((height - 1) * pitch);  // wraps for a negative pitch
    const uintptr_t low = pitch < 0 ? start + last : start;
    const uintptr_t top = pitch < 0 ? start : start + last;
    return {low, top + 4 * static_cast<uintptr_t>(width)};
}

// Whether target and source blocks share memory (a blit within a surface).
bool BlocksOverlap(const uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch,
                   int height) {
    const Span d = RowsSpan(dst, width, dst_pitch, height);
    const Span s = RowsSpan(src, width, src_pitch, height);
    return d.low < s.high && s.low < d.high;
}

// A plain copy of whole rows. Blocks that share memory go row by row, top
// row first, memmove keeping each row exact. Otherwise rows that lie back to
// back in both pictures (full-width blits) go in one move, others through
// the vector loops.
void CopyRows(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height) {
    const auto row = static_cast<ptrdiff_t>(4 * static_cast<size_t>(width));
    if (BlocksOverlap(dst, src, width, dst_pitch, src_pitch, height)) {
        for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch)
            std::memmove(dst, src, static_cast<size_t>(row));
        return;
    }
    const FastRowTable* rows = ActiveRows();
    if (dst_pitch == src_pitch && (dst_pitch == row || dst_pitch == -row)) {
        const ptrdiff_t last = (height - 1) * dst_pitch;
        dst = dst_pitch < 0 ? dst + last : dst;
        src = src_pitch < 0 ? src + last : src;
        if (rows && static_cast<int64_t>(width) * height <= INT32_MAX) {
            rows->move(dst, src, width * height, 0, 0, 1, FastRowArgs{});
        } else {
            std::memcpy(dst, src, static_cast<size_t>(row) * static_cast<size_t>(height));
        }
        return;
    }
    if (rows) {
        rows->move(dst, src, width, dst_pitch, src_pitch, height, FastRowArgs{});
        return;
    }
    for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch)
        std::memcpy(dst, src, static_cast<size_t>(row));
}

template <int Op, int Group, bool Mmx>
void FastKernel(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int width, const BLTPARAM* param,
                ptrdiff_t dst_pitch, ptrdiff_t src_pitch, ptrdiff_t mask_pitch, int height) {
    const KernelSwitches sw = Mmx ? MmxSwitches(param->flags) : PlainSwitches(Op, param->flags);
    const uint32_t color_mask = ColorMask(sw.color, param->color);
    if (Op == 0 && !sw.alpha && Group == 0 && color_mask == 0xFFFFFFFFu) {
        CopyRows(dst, src, width, dst_pitch, src_pitch, height);
        return;
    }
    const FastRowTable* rows = ActiveRows();
    // No vector code for brightness by transparency, and none for blocks
    // that share memory, which the formula loop takes pixel by pixel.
    if (!rows || (Op == 1 && sw.alpha) || BlocksOverlap(dst, src, width, dst_pitch, src_pitch, height)) {
        const BltKernelTable& reference = Mmx ? MmxReferenceTable() : PlainReferenceTable();
        reference.entry[KernelIndex(Group, Op)](dst, src, mask, width, param, dst_pitch, src_pitch, mask_pitch, height);
        return;
    }
    int formula = kFastCopy;
    if constexpr (Op == 0) formula = sw.alpha ? kFastCopyAlpha : kFastCopy;
    if constexpr (Op == 1) formula = kFastBright;
    if constexpr (Op == 2) formula = sw.alpha ? kFastConstAlpha : kFastConst;
    const FastRowArgs args{color_mask, ClampLevel(Op, param->level)};
    rows->rows[Mmx ? 1 : 0][formula][Group](dst, src, width, dst_pitch, src_pitch, height, args);
}

template <bool Mmx, int Group>
void ReplaceGroup(BltKernelTable& t) {
    t.entry[KernelIndex(Group, 0)] = FastKernel<0, Group, Mmx>;
    t.entry[KernelIndex(Group, 1)] = FastKernel<1, Group, Mmx>;
    t.entry[KernelIndex(Group, 2)] = FastKernel<2, Group, Mmx>;
}

template <bool Mmx>
BltKernelTable MakeFastTable() {
    BltKernelTable t = Mmx ? MmxReferenceTable() : PlainReferenceTable();
    ReplaceGroup<Mmx, 0>(t);
    ReplaceGroup<Mmx, 1>(t);
    ReplaceGroup<Mmx, 2>(t);
    ReplaceGroup<Mmx, 3>(t);
    return t;
}

// Rows drawn by the MMX kernel before the plain one takes their odd last
// column, so that both parts find the rows still in the cache.
constexpr int kMmxBand = 64;

// The MMX kernel on the even part of each row, the plain one of the same
// index on an odd last column.
template <int Index>
void MmxBlitKernel(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int width, const BLTPARAM* param,
                   ptrdiff_t dst_pitch, ptrdiff_t src_pitch, ptrdiff_t mask_pitch, int height) {
    static const BltKernel mmx = MmxKernelTable().entry[Index];
    static const BltKernel plain = PlainKernelTable().entry[Index];
    const int even = width & ~1;
    // Blocks that share memory keep the order of the two parts over all rows.
    const int band = (width & 1) && BlocksOverlap(dst, src, width, dst_pitch, src_pitch, height) ? height : kMmxBand;
    for (int y = 0;;) {
        const int rows = std::min(band, height - y);
        if (even > 0) mmx(dst, src, mask, even, param, dst_pitch, src_pitch, mask_pitch, rows);
        if (width & 1) {
            plain(dst + 4 * even, src + 4 * even, mask ? mask + 4 * even : nullptr, 1, param, dst_pitch, src_pitch,
                  mask_pitch, rows);
        }
        y += rows;
        if (y >= height) break;
        dst += rows * dst_pitch;
        src += rows * src_pitch;
        if (mask) mask += rows * mask_pitch;
    }
}

template <int... Index>
BltKernelTable MakeMmxBlitTable(std::integer_sequence<int, Index...>) {
    BltKernelTable t{};
    const BltKernelTable& mmx = MmxKernelTable();
    ((t.entry[Index] = mmx.entry[Index] ? MmxBlitKernel<Index> : nullptr), ...);
    return t;
}

}  // namespace

BlitSimd BestBlitSimd() {
    static const BlitSimd best = DetectSimd();
    return best;
}

BlitSimd GetBlitSimd() { return g_simd.load(std::memory_order_relaxed); }

BlitSimd SetBlitSimd(BlitSimd level) {
    if (static_cast<int>(level) > static_cast<int>(BestBlitSimd())) level = BestBlitSimd();
    g_rows.store(RowsFor(level), std::memory_order_relaxed);
    return g_simd.exchange(level, std::memory_order_relaxed);
}

const BltKernelTable& PlainKernelTable() {
    static const BltKernelTable table = MakeFastTable<false>();
    return table;
}

const BltKernelTable& MmxKernelTable() {
    static const BltKernelTable table = MakeFastTable<true>();
    return table;
}

const BltKernelTable& MmxBlitTable() {
    static const BltKernelTable table = MakeMmxBlitTable(std::make_integer_sequence<int, 64>{});
    return table;
}

}  // namespace nesu::DxDraw
