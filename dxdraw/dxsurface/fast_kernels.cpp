// The kernel tables the blits use: the formula loops, with the most used
// kernels (copy, copy by per-pixel transparency, brightness, constant
// opacity with and without per-pixel transparency, colour copy) sent through
// vector row loops of the chosen instruction set.
#include <atomic>
#include <cstring>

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

std::atomic<BlitSimd> g_simd{BestBlitSimd()};

const FastRowTable* ActiveRows() {
    switch (g_simd.load(std::memory_order_relaxed)) {
        case BlitSimd::kAvx2: return Avx2RowTable();
        case BlitSimd::kSse2: return Sse2RowTable();
        default: return nullptr;
    }
}

// A plain copy of whole rows. Rows that lie back to back in both pictures
// (full-width blits) go in one move when the two blocks do not overlap;
// otherwise row by row, top row first, memmove keeping a blit within one
// surface exact.
void CopyRows(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height) {
    const auto row = static_cast<ptrdiff_t>(4 * static_cast<size_t>(width));
    if (height > 1 && dst_pitch == src_pitch && (dst_pitch == row || dst_pitch == -row)) {
        const ptrdiff_t last = (height - 1) * dst_pitch;
        uint8_t* dst_low = dst_pitch < 0 ? dst + last : dst;
        const uint8_t* src_low = src_pitch < 0 ? src + last : src;
        const auto bytes = static_cast<size_t>(row) * static_cast<size_t>(height);
        const auto d = reinterpret_cast<uintptr_t>(dst_low), s = reinterpret_cast<uintptr_t>(src_low);
        if (d + bytes <= s || s + bytes <= d) {
            std::memcpy(dst_low, src_low, bytes);
            return;
        }
    }
    for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch) std::memmove(dst, src, static_cast<size_t>(row));
}

template <int Op, int Group, bool Mmx>
void FastKernel(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int width, const BLTPARAM* param,
                ptrdiff_t dst_pitch, ptrdiff_t src_pitch, ptrdiff_t mask_pitch, int height) {
    const BltKernel reference = (Mmx ? MmxReferenceTable() : PlainReferenceTable()).entry[KernelIndex(Group, Op)];
    const KernelSwitches sw = Mmx ? MmxSwitches(param->flags) : PlainSwitches(Op, param->flags);
    const uint32_t color_mask = ColorMask(sw.color, param->color);
    int formula = kFastCopy;
    if constexpr (Op == 0) formula = sw.alpha ? kFastCopyAlpha : kFastCopy;
    if constexpr (Op == 1) formula = kFastBright;
    if constexpr (Op == 2) formula = sw.alpha ? kFastConstAlpha : kFastConst;
    if (Op == 1 && sw.alpha) {  // no vector code for brightness by transparency
        reference(dst, src, mask, width, param, dst_pitch, src_pitch, mask_pitch, height);
        return;
    }
    if (Op == 0 && formula == kFastCopy && Group == 0 && color_mask == 0xFFFFFFFFu) {
        CopyRows(dst, src, width, dst_pitch, src_pitch, height);
        return;
    }
    const FastRowTable* rows = ActiveRows();
    if (!rows) {
        reference(dst, src, mask, width, param, dst_pitch, src_pitch, mask_pitch, height);
        return;
    }
    const FastRowArgs args{color_mask, ClampLevel(Op, param->level), reference, param};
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

}  // namespace

BlitSimd BestBlitSimd() {
    static const BlitSimd best = DetectSimd();
    return best;
}

BlitSimd GetBlitSimd() { return g_simd.load(std::memory_order_relaxed); }

BlitSimd SetBlitSimd(BlitSimd level) {
    if (static_cast<int>(level) > static_cast<int>(BestBlitSimd())) level = BestBlitSimd();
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

}  // namespace nesu::DxDraw
