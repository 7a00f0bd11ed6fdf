// The plain kernel table: one pixel at a time, every multiply-and-divide a
// lookup in MulTable (x k / 255) or ScaleTable (x k / 256).
#include <algorithm>

#include "dxdraw/dxsurface/formula_kernel.h"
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

struct Formula {
    static KernelSwitches Switches([[maybe_unused]] int op, uint32_t flags) { return PlainSwitches(op, flags); }
    template <int Op>
    static uint8_t Color(int s, int d, int sT, int dT, int m, int level, bool alpha) {
        return ::nesu::DxDraw::Color<Op>(s, d, sT, dT, m, level, alpha);
    }
    template <int Group>
    static uint8_t Transparency(int sT, int dT) {
        return ::nesu::DxDraw::Transparency<Group>(sT, dT);
    }
};

}  // namespace

const BltKernelTable& PlainReferenceTable() {
    static const BltKernelTable table = MakeFormulaTable<Formula>();
    return table;
}

}  // namespace nesu::DxDraw
