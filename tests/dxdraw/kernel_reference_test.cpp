// Every kernel through DxSurface32::Blt against a transcription of both
// kernel tables written out here from their formulas: random pixels and
// masks, every op and group, BLT_ALPHA and BLT_COLOR on and off, the level
// edges and random levels, widths 1 to 40, the plain and the MMX table, and
// each vector level the processor has. Nothing here comes from the kernel
// code: the lookup tables are computed by their definitions, and the
// choices Blt makes (the shortcuts of index 2, the MMX table for the even
// part of a row and the plain one for an odd last column, the level ranges)
// are spelled out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dxdraw/dxsurface/kernel.h"
#include "dxdraw/dxsurface/library_init.h"
#include "dxdraw/dxsurface/surface.h"
#include "tests/dxdraw/surface_fixtures.h"

namespace nesu::DxDraw {
namespace {

using test::MakeSurface;
using test::Px;
using test::SurfacePtr;

// --- the lookup tables and weights, by their definitions ---------------------

int M(int k, int v) { return v * k / 255; }  // MulTable
int S(int k, int v) { return v * k / 256; }  // ScaleTable, k = 0..256
int w(int x) { return x == 0 ? 0 : x + 1; }  // MMX weight
int W(int x) { return 256 - w(x); }
int Clamp255(int v) { return std::clamp(v, 0, 255); }
// An MMX sum of products: limited to 16 bits, shifted by 8, limited to 255.
int Shr8(int sum) { return std::min(std::min(sum, 65535) >> 8, 255); }

// --- one colour byte ---------------------------------------------------------

struct Pixel {
    int s, d, sT, dT, m;  // source and target colour byte, their transparency, mask byte
};

// The plain table. F is the fade toward white of ops 1 and 2 above 256.
int PlainColor(int op, bool alpha, int L, const Pixel& p) {
    const int s = p.s, d = p.d, sT = p.sT, dT = p.dT, a = 255 - sT;
    auto F = [&](int v) { return S(512 - L, v) + S(L - 256, 255); };
    switch (op) {
        case 0: return alpha ? M(a, s) + M(sT, d) : s;
        case 1: {
            const int t = L <= 256 ? S(L, s) : F(s);
            return alpha ? M(a, t) + M(sT, d) : t;
        }
        case 2:
            if (!alpha) return L <= 256 ? S(L, s) + S(256 - L, d) : F(s);
            if (L <= 256) {
                const int k = S(L, a);
                return M(k, s) + M(255 - k, d);
            }
            return M(a, F(s)) + M(sT, d);
        case 3: return std::min(255, d + (alpha ? M(a, S(L, s)) : S(L, s)));
        case 4: return std::max(0, d - (alpha ? M(a, S(L, s)) : S(L, s)));
        case 5: {
            const int c = Clamp255(p.m + L - 256);
            const int k = alpha ? M(c, a) : c;
            return M(k, s) + M(255 - k, d);
        }
        case 10: return d ^ (alpha ? M(a, S(L, s)) : S(L, s));
        case 11: {
            const int k = alpha ? S(L, M(255 - dT, a)) : S(L, 255 - dT);
            return M(k, s) + M(255 - k, d);
        }
    }
    ADD_FAILURE() << "op " << op;
    return 0;
}

// The MMX table.
int MmxColor(int op, bool alpha, int L, const Pixel& p) {
    const int s = p.s, d = p.d, sT = p.sT, dT = p.dT, a = 255 - sT;
    auto op1 = [&] {
        const int t = L <= 256 ? Shr8(s * L) : Shr8(s * (512 - L) + 255 * (L - 256));
        return alpha ? Shr8(t * W(sT) + d * w(sT)) : t;
    };
    switch (op) {
        case 0: return alpha ? Shr8(s * W(sT) + d * w(sT)) : s;
        case 1: return op1();
        case 2:
            if (L > 256) return op1();
            if (!alpha) return Shr8(s * L + d * (256 - L));
            return Shr8(s * w(S(L, a)) + d * W(S(L, a)));
        case 3:
            if (!alpha) return std::min(255, d + Shr8(s * L));
            return Shr8(256 * d + s * w(S(L, a)));
        case 4:
            if (!alpha) return std::max(0, 256 * d - s * L) >> 8;
            return std::max(0, 256 * d - s * w(S(L, a))) >> 8;
        case 5: {
            const int c = Clamp255(p.m + L - 256);
            const int k = alpha ? Shr8(c * w(a)) : c;
            return Shr8(s * w(k) + d * W(k));
        }
        case 10: return d ^ (alpha ? Shr8(s * w(S(L, a))) : Shr8(s * L));
        case 11: {
            const int k = alpha ? Shr8(S(L, a) * W(dT)) : S(L, 255 - dT);
            return Shr8(s * w(k) + d * W(k));
        }
    }
    ADD_FAILURE() << "op " << op;
    return 0;
}

// The target's new transparency byte, by group; op 11 always keeps it.
int GroupTransparency(int group, int op, int sT, int dT) {
    if (op == 11) return dT;
    switch (group) {
        case 0: return sT;
        case 1: return std::max(0, sT + dT - 255);
        case 2: return 255 - std::max(0, sT - dT);
        default: return dT;
    }
}

// The level range of each op: 0..512 for ops 1, 2 and 5, 0..256 for the
// others; Blt's callers keep inside it, and levels outside count as its ends.
int RangeLevel(int op, int level) { return std::clamp(level, 0, (op == 1 || op == 2 || op == 5) ? 512 : 256); }

// One pixel as the chosen table computes it.
uint32_t Combine(bool mmx, int index, uint32_t flags, int level, uint32_t color, uint32_t src, uint32_t dst,
                 uint8_t mask) {
    const int op = index & 15, group = index >> 4;
    const bool alpha = (flags & BLT_ALPHA) != 0;
    const uint32_t and_mask = (flags & BLT_COLOR) ? color : 0xFFFFFFu;
    const int L = RangeLevel(op, level);
    const int sT = static_cast<int>(src >> 24), dT = static_cast<int>(dst >> 24);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const Pixel p{static_cast<int>((src & and_mask) >> (8 * c) & 0xFF), static_cast<int>(dst >> (8 * c) & 0xFF),
                      sT, dT, mask};
        const int r = mmx ? MmxColor(op, alpha, L, p) : PlainColor(op, alpha, L, p);
        EXPECT_TRUE(r >= 0 && r <= 255) << "op " << op << " gives " << r;
        out |= static_cast<uint32_t>(r & 0xFF) << (8 * c);
    }
    return out | static_cast<uint32_t>(GroupTransparency(group, op, sT, dT)) << 24;
}

// --- random pictures ---------------------------------------------------------

uint32_t RandomPixel(std::mt19937& rng) {
    uint32_t v = rng();
    // Transparency bytes and colour bytes favour the ends, where the
    // formulas have their edges.
    static const uint8_t kEdges[] = {0, 1, 2, 127, 128, 253, 254, 255};
    for (int byte = 0; byte < 4; ++byte) {
        if (rng() % 4 == 0) {
            const uint32_t e = kEdges[rng() % std::size(kEdges)];
            v = (v & ~(0xFFu << (8 * byte))) | e << (8 * byte);
        }
    }
    return v;
}

SurfacePtr RandomSurface(int width, int height, std::mt19937& rng) {
    return MakeSurface(width, height, [&](int, int) { return RandomPixel(rng); });
}

class MmxAndSimd {
public:
    MmxAndSimd() : simd_(GetBlitSimd()) { InitBlitter(); }
    ~MmxAndSimd() {
        EnableMMX(0);
        SetBlitSimd(simd_);
    }

private:
    BlitSimd simd_;
};

TEST(KernelReferenceTest, BltGivesEveryFormulaOfBothTables) {
    MmxAndSimd restore;
    ASSERT_TRUE(IsMmxPresent()) << "the MMX table is chosen only on a processor that has MMX";
    std::mt19937 rng(20090401);
    const int fixed_levels[] = {0, 1, 255, 256, 257, 511, 512};
    const int ops[] = {0, 1, 2, 3, 4, 5, 10, 11};
    const uint32_t switches[] = {0, BLT_ALPHA, BLT_COLOR, BLT_ALPHA | BLT_COLOR};
    constexpr int kHeight = 3;
    // Pictures larger than the blits, drawn from an inner area to a target
    // offset, so that every pointer walks real pitches.
    constexpr int kWide = 44, kHigh = 6;
    long blits = 0, pixels = 0;
    for (int simd = 0; simd <= static_cast<int>(BestBlitSimd()); ++simd) {
        SetBlitSimd(static_cast<BlitSimd>(simd));
        for (int mmx = 0; mmx < 2; ++mmx) {
            EnableMMX(mmx);
            ASSERT_EQ(IsMmxInUse(), mmx == 1);
            for (int op : ops) {
                for (int group = 0; group < 4; ++group) {
                    const int index = group * 16 + op;
                    for (uint32_t sw : switches) {
                        SurfacePtr src = RandomSurface(kWide, kHigh, rng);
                        SurfacePtr mask = RandomSurface(kWide, kHigh, rng);
                        for (int width = 1; width <= 40; ++width) {
                            // Each width takes the next level: the fixed ones in
                            // turn, and every third a random one (outside the
                            // ranges now and then).
                            const int level = width % 3 == 0 ? static_cast<int>(rng() % 560) - 20
                                                              : fixed_levels[(width + op + group) % 7];
                            const uint32_t color = rng() & 0xFFFFFF;
                            const uint32_t flags = static_cast<uint32_t>(index) | sw;
                            SurfacePtr dst = RandomSurface(kWide, kHigh, rng);
                            std::vector<uint32_t> before(kWide * kHigh);
                            for (int y = 0; y < kHigh; ++y)
                                for (int x = 0; x < kWide; ++x) before[y * kWide + x] = Px(*dst, x, y);
                            const int sx = static_cast<int>(rng() % (kWide - width + 1));
                            const int sy = static_cast<int>(rng() % (kHigh - kHeight + 1));
                            const int tx = static_cast<int>(rng() % (kWide - width + 1));
                            const int ty = static_cast<int>(rng() % (kHigh - kHeight + 1));
                            const RECT area{sx, sy, sx + width, sy + kHeight};
                            BLTPARAM p;
                            p.flags = flags;
                            p.level = static_cast<int16_t>(level);
                            p.color = color;
                            p.mask = mask.get();
                            ASSERT_EQ(dst->Blt(tx, ty, src.get(), &area, nullptr, &p), 1);

                            // What Blt does before the kernels: constant opacity 0
                            // draws nothing, 256 is a copy (index 0, same flags).
                            int used = index;
                            bool drawn = true;
                            if (index == 2 && level == 0) drawn = false;
                            if (index == 2 && level == 256) used = 0;
                            for (int y = 0; y < kHigh; ++y) {
                                for (int x = 0; x < kWide; ++x) {
                                    uint32_t expect = before[y * kWide + x];
                                    const int col = x - tx, row = y - ty;
                                    if (drawn && col >= 0 && col < width && row >= 0 && row < kHeight) {
                                        // The MMX table draws the even part of a row, the
                                        // plain one an odd last column.
                                        const bool by_mmx = mmx && col < (width & ~1);
                                        const uint8_t m = static_cast<uint8_t>(Px(*mask, sx + col, sy + row));
                                        expect = Combine(by_mmx, used, flags, level, color, Px(*src, sx + col, sy + row),
                                                         expect, m);
                                        ++pixels;
                                    }
                                    const uint32_t got = Px(*dst, x, y);
                                    if (got != expect) {
                                        FAIL() << std::hex << "pixel (" << std::dec << x << ", " << y << ") got 0x"
                                               << std::hex << got << " expected 0x" << expect << std::dec
                                               << "; simd " << simd << (mmx ? " mmx" : " plain") << " op " << op
                                               << " group " << group << " flags 0x" << std::hex << flags << std::dec
                                               << " level " << level << " width " << width << " colour 0x" << std::hex
                                               << color;
                                    }
                                }
                            }
                            ++blits;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(blits, 0);
    EXPECT_GT(pixels, blits);
}

}  // namespace
}  // namespace nesu::DxDraw
