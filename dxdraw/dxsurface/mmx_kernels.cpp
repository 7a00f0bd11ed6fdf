// The MMX kernel table, as formulas: every colour byte is a sum of 16-bit
// products by the weights w(x) (0, 2, 3, ..., 256) and W(x) = 256 - w(x),
// limited to 65535 and shifted right by 8. The two pixels of a pair are
// independent, so these loops take the pixels one by one; the vector code of
// the fast table gives the same bytes.
#include <algorithm>

#include "dxdraw/dxsurface/formula_kernel.h"
#include "dxdraw/dxsurface/kernel.h"
#include "dxdraw/dxsurface/kernel_switches.h"
#include "dxdraw/dxsurface/kernel_tables.h"

namespace nesu::DxDraw {

namespace {

const auto& S = kBlitTables.scale;
const auto& w = kBlitTables.weight;
const auto& W = kBlitTables.inverse_weight;

// The sum of the products, limited to 16 bits, shifted by 8 (so at most 255).
inline int Shr8(int sum) { return std::min(sum, 65535) >> 8; }

// Ops 1 and 2 above level 256: toward white.
inline int Fade(int s, int level) { return Shr8(s * (512 - level) + 255 * (level - 256)); }

template <int Op>
inline uint8_t Color(int s, int d, int sT, int dT, int m, int level, bool alpha) {
    const int a = 255 - sT;
    int r = 0;
    if constexpr (Op == 0) {
        r = alpha ? Shr8(s * W[sT] + d * w[sT]) : s;
    } else if constexpr (Op == 1) {
        const int t = level <= 256 ? Shr8(s * level) : Fade(s, level);
        r = alpha ? Shr8(t * W[sT] + d * w[sT]) : t;
    } else if constexpr (Op == 2) {
        if (level > 256) {
            const int t = Fade(s, level);
            r = alpha ? Shr8(t * W[sT] + d * w[sT]) : t;
        } else if (!alpha) {
            r = Shr8(s * level + d * (256 - level));
        } else {
            const int k = S[level][a];
            r = Shr8(s * w[k] + d * W[k]);
        }
    } else if constexpr (Op == 3) {
        if (!alpha) {
            r = std::min(255, d + Shr8(s * level));
        } else {
            const int k = S[level][a];
            r = Shr8(256 * d + s * w[k]);
        }
    } else if constexpr (Op == 4) {
        const int sub = alpha ? s * w[S[level][a]] : s * level;
        r = std::max(0, 256 * d - sub) >> 8;
    } else if constexpr (Op == 5) {
        const int c = kBlitTables.clamp[m + level];
        const int k = alpha ? Shr8(c * w[a]) : c;
        r = Shr8(s * w[k] + d * W[k]);
    } else if constexpr (Op == 10) {
        r = d ^ (alpha ? Shr8(s * w[S[level][a]]) : Shr8(s * level));
    } else if constexpr (Op == 11) {
        const int k = alpha ? Shr8(S[level][a] * W[dT]) : S[level][255 - dT];
        r = Shr8(s * w[k] + d * W[k]);
    }
    return static_cast<uint8_t>(r);
}

template <int Group>
inline uint8_t Transparency(int sT, int dT) {
    if constexpr (Group == 0) return static_cast<uint8_t>(sT);
    if constexpr (Group == 1) return kBlitTables.group1[dT][sT];
    if constexpr (Group == 2) return kBlitTables.group2[dT][sT];
    return static_cast<uint8_t>(dT);
}

struct Formula {
    static KernelSwitches Switches([[maybe_unused]] int op, uint32_t flags) { return MmxSwitches(flags); }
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

const BltKernelTable& MmxReferenceTable() {
    static const BltKernelTable table = MakeFormulaTable<Formula>();
    return table;
}

}  // namespace nesu::DxDraw
