// The one pixel loop of the formula kernel tables (the plain reference
// table and the MMX-compatible one). A table's formula type F gives the
// switches for an op and its flags (F::Switches), each colour byte
// (F::Color<Op>) and the transparency byte (F::Transparency<Group>);
// MakeFormulaTable<F>() fills ops 0-5, 10 and 11 of the four groups.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dxdraw/dxsurface/kernel.h"
#include "dxdraw/dxsurface/kernel_switches.h"
#include "dxdraw/dxsurface/kernel_tables.h"
namespace nesu::DxDraw {
template <class F, int Op, int Group>
void FormulaKernel(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int width, const BLTPARAM* param,
                   ptrdiff_t dst_pitch, ptrdiff_t src_pitch, ptrdiff_t mask_pitch, int height) {
    const KernelSwitches sw = F::Switches(Op, param->flags);
    const int level = ClampLevel(Op, param->level);
    const uint32_t cm = ColorMask(sw.color, param->color);
    const uint8_t cmask[3] = {static_cast<uint8_t>(cm), static_cast<uint8_t>(cm >> 8), static_cast<uint8_t>(cm >> 16)};
    for (int y = 0; y < height; ++y) {
        uint8_t* d = dst;
        const uint8_t* s = src;
        for (int x = 0; x < width; ++x, d += 4, s += 4) {
            const int sT = s[3];
            const int dT = d[3];
            const int mb = (Op == 5) ? mask[4 * x] : 0;
            for (int c = 0; c < 3; ++c)
                d[c] = F::template Color<Op>(s[c] & cmask[c], d[c], sT, dT, mb, level, sw.alpha);
            if constexpr (Op != 11) d[3] = F::template Transparency<Group>(sT, dT);
        }
        dst += dst_pitch;
        src += src_pitch;
        if constexpr (Op == 5) mask += mask_pitch;
    }
}
template <class F, int Group>
void FillFormulaGroup(BltKernelTable& t) {
    t.entry[KernelIndex(Group, 0)] = FormulaKernel<F, 0, Group>;
    t.entry[KernelIndex(Group, 1)] = FormulaKernel<F, 1, Group>;
    t.entry[KernelIndex(Group, 2)] = FormulaKernel<F, 2, Group>;
    t.entry[KernelIndex(Group, 3)] = FormulaKernel<F, 3, Group>;
    t.entry[KernelIndex(Group, 4)] = FormulaKernel<F, 4, Group>;
    t.entry[KernelIndex(Group, 5)] = FormulaKernel<F, 5, Group>;
    t.entry[KernelIndex(Group, 10)] = FormulaKernel<F, 10, Group>;
    t.entry[KernelIndex(Group, 11)] = FormulaKernel<F, 11, 0>;
}
template <class F>
BltKernelTable MakeFormulaTable() {
    BltKernelTable t{};
    FillFormulaGroup<F, 0>(t);
    FillFormulaGroup<F, 1>(t);
    FillFormulaGroup<F, 2>(t);
    FillFormulaGroup<F, 3>(t);
    return t;
}
}  // namespace nesu::DxDraw
