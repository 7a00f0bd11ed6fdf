// The pixel loop that both formula kernel tables share.
//
// A table is described by a Formula type with three static members:
//   KernelSwitches Switches(int op, uint32_t flags)   how it reads the flags
//   template <int Op> uint8_t Color(s, d, sT, dT, m, level, alpha)
//                                                     one colour byte
//   template <int Group> uint8_t Transparency(sT, dT) the transparency byte
// MakeFormulaTable<Formula>() fills every op of every group with the loop
// below instantiated for that op and group.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dxdraw/dxsurface/kernel.h"
#include "dxdraw/dxsurface/kernel_switches.h"

namespace nesu::DxDraw {

template <class Formula, int Op, int Group>
void FormulaKernel(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int width, const BLTPARAM* param,
                   ptrdiff_t dst_pitch, ptrdiff_t src_pitch, ptrdiff_t mask_pitch, int height) {
    const KernelSwitches sw = Formula::Switches(Op, param->flags);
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
                d[c] = Formula::template Color<Op>(s[c] & cmask[c], d[c], sT, dT, mb, level, sw.alpha);
            // Op 11 never writes the transparency byte.
            if constexpr (Op != 11) d[3] = Formula::template Transparency<Group>(sT, dT);
        }
        dst += dst_pitch;
        src += src_pitch;
        if constexpr (Op == 5) mask += mask_pitch;
    }
}

template <class Formula, int Group>
void FillFormulaGroup(BltKernelTable& t) {
    t.entry[KernelIndex(Group, 0)] = FormulaKernel<Formula, 0, Group>;
    t.entry[KernelIndex(Group, 1)] = FormulaKernel<Formula, 1, Group>;
    t.entry[KernelIndex(Group, 2)] = FormulaKernel<Formula, 2, Group>;
    t.entry[KernelIndex(Group, 3)] = FormulaKernel<Formula, 3, Group>;
    t.entry[KernelIndex(Group, 4)] = FormulaKernel<Formula, 4, Group>;
    t.entry[KernelIndex(Group, 5)] = FormulaKernel<Formula, 5, Group>;
    t.entry[KernelIndex(Group, 10)] = FormulaKernel<Formula, 10, Group>;
    t.entry[KernelIndex(Group, 11)] = FormulaKernel<Formula, 11, 0>;  // one kernel for every group
}

template <class Formula>
BltKernelTable MakeFormulaTable() {
    BltKernelTable t{};
    FillFormulaGroup<Formula, 0>(t);
    FillFormulaGroup<Formula, 1>(t);
    FillFormulaGroup<Formula, 2>(t);
    FillFormulaGroup<Formula, 3>(t);
    return t;
}

}  // namespace nesu::DxDraw
