// The plain kernel table: one pixel at a time, every multiply-and-divide a
// lookup in MulTable (x k / 255) or ScaleTable (x k / 256).
#include <algorithm>

#include "dxdraw/dxsurface/kernel.h"
#include "dxdraw/dxsurface/kernel_switches.h"
#include "dxdraw/dxsurface/kernel_tables.h"

namespace nesu::DxDraw {

namespace {

const auto& M = kBlitTables.mul;
const auto& S = kBlitTables.scale;

// Fade toward white of ops 1 and 2 above level 256.
inline int Fade(int v, int level) { return S[512 - level][v] + S[level - 256][255]; }

// One colour byte: s the source's (after the colour AND), d the target's,
// sT and dT the transparency bytes, a = 255 - sT, m the mask byte.
template <int Op>
inline uint8_t Color(int s, int d, int sT, int dT, int m, int level, bool alpha) {
    const int a = 255 - sT;
    int r = 0;
    if constexpr (Op == 0) {
        r = alpha ? M[a][s] + M[sT][d] : s;
    } else if constexpr (Op == 1) {
        const int t = level <= 256 ? S[level][s] : Fade(s, level);
        r = alpha ? M[a][t] + M[sT][d] : t;
    } else if constexpr (Op == 2) {
        if (!alpha) {
            r = level <= 256 ? S[level][s] + S[256 - level][d] : Fade(s, level);
        } else if (level <= 256) {
            const int k = S[level][a];
            r = M[k][s] + M[255 - k][d];
        } else {
            r = M[a][Fade(s, level)] + M[sT][d];
        }
    } else if constexpr (Op == 3) {
        r = std::min(255, d + (alpha ? M[a][S[level][s]] : S[level][s]));
    } else if constexpr (Op == 4) {
        r = std::max(0, d - (alpha ? M[a][S[level][s]] : S[level][s]));
    } else if constexpr (Op == 5) {
        const int c = std::clamp(m + level - 256, 0, 255);
        const int k = alpha ? M[c][a] : c;
        r = M[k][s] + M[255 - k][d];
    } else if constexpr (Op == 10) {
        r = d ^ (alpha ? M[a][S[level][s]] : S[level][s]);
    } else if constexpr (Op == 11) {
        const int k = alpha ? S[level][M[255 - dT][a]] : S[level][255 - dT];
        r = M[k][s] + M[255 - k][d];
    }
    return static_cast<uint8_t>(r);
}

template <int Group>
inline uint8_t Transparency(int sT, int dT) {
    if constexpr (Group == 0) return static_cast<uint8_t>(sT);
    if constexpr (Group == 1) return static_cast<uint8_t>(std::max(0, sT + dT - 255));
    if constexpr (Group == 2) return static_cast<uint8_t>(255 - std::max(0, sT - dT));
    return static_cast<uint8_t>(dT);
}

template <int Op, int Group>
void Kernel(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int width, const BLTPARAM* param,
            ptrdiff_t dst_pitch, ptrdiff_t src_pitch, ptrdiff_t mask_pitch, int height) {
    const KernelSwitches sw = PlainSwitches(Op, param->flags);
    const int level = ClampLevel(Op, param->level);
    const uint32_t cm = ColorMask(sw.color, param->color);
    const uint8_t cmask[3] = {static_cast<uint8_t>(cm), static_cast<uint8_t>(cm >> 8), static_cast<uint8_t>(cm >> 16)};
    for (int y = 0; y < height; ++y) {
        uint8_t* d = dst;
        const uint8_t* s = src;
        const uint8_t* m = mask;
        for (int x = 0; x < width; ++x, d += 4, s += 4) {
            const int sT = s[3];
            const int dT = d[3];
            const int mb = (Op == 5) ? m[4 * x] : 0;
            for (int c = 0; c < 3; ++c) d[c] = Color<Op>(s[c] & cmask[c], d[c], sT, dT, mb, level, sw.alpha);
            // Op 11 never writes the transparency byte.
            if constexpr (Op != 11) d[3] = Transparency<Group>(sT, dT);
        }
        dst += dst_pitch;
        src += src_pitch;
        if constexpr (Op == 5) mask += mask_pitch;
    }
}

template <int Group>
void FillGroup(BltKernelTable& t) {
    t.entry[KernelIndex(Group, 0)] = Kernel<0, Group>;
    t.entry[KernelIndex(Group, 1)] = Kernel<1, Group>;
    t.entry[KernelIndex(Group, 2)] = Kernel<2, Group>;
    t.entry[KernelIndex(Group, 3)] = Kernel<3, Group>;
    t.entry[KernelIndex(Group, 4)] = Kernel<4, Group>;
    t.entry[KernelIndex(Group, 5)] = Kernel<5, Group>;
    t.entry[KernelIndex(Group, 10)] = Kernel<10, Group>;
    t.entry[KernelIndex(Group, 11)] = Kernel<11, 0>;  // one kernel for every group
}

BltKernelTable MakeTable() {
    BltKernelTable t{};
    FillGroup<0>(t);
    FillGroup<1>(t);
    FillGroup<2>(t);
    FillGroup<3>(t);
    return t;
}

}  // namespace

const BltKernelTable& PlainReferenceTable() {
    static const BltKernelTable table = MakeTable();
    return table;
}

}  // namespace nesu::DxDraw
