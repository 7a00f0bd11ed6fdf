// Every kernel through DxSurface32::Blt against a transcription of both
// kernel tables written out here from their formulas: random pixels and
// masks, every op and group, BLT_ALPHA and BLT_COLOR on and off, the level
// edges and random levels, widths 1 to 40 and heights 1 to 130 at every
// column of a vector, whole surfaces whose rows lie back to back, blends of
// a surface onto itself, the plain and the MMX table, and each vector level
// the processor has. Nothing here comes from the kernel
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

const int kOps[] = {0, 1, 2, 3, 4, 5, 10, 11};
const uint32_t kSwitches[] = {0, BLT_ALPHA, BLT_COLOR, BLT_ALPHA | BLT_COLOR};

// Runs `body` once for every vector level the processor has and both tables.
template <class F>
void ForEachTable(F&& body) {
    MmxAndSimd restore;
    ASSERT_TRUE(IsMmxPresent()) << "the MMX table is chosen only on a processor that has MMX";
    for (int simd = 0; simd <= static_cast<int>(BestBlitSimd()); ++simd) {
        SetBlitSimd(static_cast<BlitSimd>(simd));
        for (int mmx = 0; mmx < 2; ++mmx) {
            EnableMMX(mmx);
            ASSERT_EQ(IsMmxInUse(), mmx == 1);
            body(simd, mmx == 1);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// One blit of a width x height area from (sx, sy) of `src` to (tx, ty) of
// `dst`, with `mask` for ops 5; every pixel of the target checked.
struct Blit {
    int index;
    uint32_t flags;  // with the index
    int level;
    uint32_t color;
    int width, height;
    int sx, sy, tx, ty;
};

// What Blt makes of the target, pixel by pixel, from `before`.
std::vector<uint32_t> Expected(bool mmx, const Blit& b, const std::vector<uint32_t>& before, int target_width,
                               const DxSurface& src, const DxSurface& mask) {
    std::vector<uint32_t> expect = before;
    // What Blt does before the kernels: constant opacity 0 draws nothing,
    // 256 is a copy (index 0, same flags).
    int used = b.index;
    if (b.index == 2 && b.level == 0) return expect;
    if (b.index == 2 && b.level == 256) used = 0;
    for (int row = 0; row < b.height; ++row) {
        for (int col = 0; col < b.width; ++col) {
            // The MMX table draws the even part of a row, the plain one an
            // odd last column.
            const bool by_mmx = mmx && col < (b.width & ~1);
            uint32_t& px = expect[(b.ty + row) * target_width + b.tx + col];
            const uint8_t m = static_cast<uint8_t>(Px(mask, b.sx + col, b.sy + row));
            px = Combine(by_mmx, used, b.flags, b.level, b.color, Px(src, b.sx + col, b.sy + row), px, m);
        }
    }
    return expect;
}

std::vector<uint32_t> Pixels(const DxSurface& s) {
    std::vector<uint32_t> v;
    for (int y = 0; y < s.GetRowCount(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x) v.push_back(Px(s, x, y));
    return v;
}

void CheckBlit(int simd, bool mmx, const Blit& b, DxSurface& dst, DxSurface& src, DxSurface& mask) {
    const std::vector<uint32_t> before = Pixels(dst);
    const RECT area{b.sx, b.sy, b.sx + b.width, b.sy + b.height};
    BLTPARAM p;
    p.flags = b.flags;
    p.level = static_cast<int16_t>(b.level);
    p.color = b.color;
    p.mask = &mask;
    ASSERT_EQ(dst.Blt(b.tx, b.ty, &src, &area, nullptr, &p), 1);
    const std::vector<uint32_t> expect = Expected(mmx, b, before, dst.GetWidth(), src, mask);
    const std::vector<uint32_t> got = Pixels(dst);
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != expect[i]) {
            FAIL() << std::hex << "pixel (" << std::dec << i % dst.GetWidth() << ", " << i / dst.GetWidth()
                   << ") got 0x" << std::hex << got[i] << " expected 0x" << expect[i] << std::dec << "; simd " << simd
                   << (mmx ? " mmx" : " plain") << " op " << (b.index & 15) << " group " << (b.index >> 4)
                   << " flags 0x" << std::hex << b.flags << std::dec << " level " << b.level << " " << b.width
                   << " x " << b.height << " from (" << b.sx << ", " << b.sy << ") to (" << b.tx << ", " << b.ty
                   << ") of " << src.GetWidth() << " x " << src.GetRowCount() << " onto " << dst.GetWidth() << " x "
                   << dst.GetRowCount() << " colour 0x" << std::hex << b.color;
        }
    }
}

// Runs `body`(index, flags) for every filled kernel of every group, with
// each of the four switch sets.
template <class F>
void ForEachKernel(F&& body) {
    for (int op : kOps) {
        for (int group = 0; group < 4; ++group) {
            for (uint32_t sw : kSwitches) {
                const int index = group * 16 + op;
                body(index, static_cast<uint32_t>(index) | sw);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// A blit of the kernel at the n-th level: the fixed ones in turn, and every
// third a random one (outside the ranges now and then); a random colour.
Blit KernelBlit(int index, uint32_t flags, int n, std::mt19937& rng, int width, int height) {
    static const int kFixedLevels[] = {0, 1, 255, 256, 257, 511, 512};
    const int level = n % 3 == 0 ? static_cast<int>(rng() % 560) - 20 : kFixedLevels[n % 7];
    return Blit{index, flags, level, static_cast<uint32_t>(rng() & 0xFFFFFF), width, height, 0, 0, 0, 0};
}

TEST(KernelReferenceTest, BltGivesEveryFormulaOfBothTables) {
    std::mt19937 rng(20090401);
    // Pictures larger than the blits, drawn from an inner area to a target
    // offset, so that every pointer walks real pitches. The heights run
    // through whole and partial groups of the rows that narrow blits take
    // together; the columns of both corners through every place in a
    // vector of eight pixels.
    constexpr int kWide = 56, kHigh = 12;
    const int heights[] = {1, 2, 3, 4, 5, 7, 9};
    long blits = 0;
    ForEachTable([&](int simd, bool mmx) {
        ForEachKernel([&](int index, uint32_t flags) {
            SurfacePtr src = RandomSurface(kWide, kHigh, rng);
            SurfacePtr mask = RandomSurface(kWide, kHigh, rng);
            for (int width = 1; width <= 40; ++width) {
                const int n = width + (index & 15) + (index >> 4);
                const int height = heights[(n + static_cast<int>(blits)) % std::size(heights)];
                const int room = kWide - width + 1;
                Blit b = KernelBlit(index, flags, n, rng, width, height);
                b.sx = static_cast<int>((n * 3 + 8 * (rng() % 2)) % room);
                b.sy = static_cast<int>(rng() % (kHigh - height + 1));
                b.tx = static_cast<int>((n * 5 + 8 * (rng() % 2) + 1) % room);
                b.ty = static_cast<int>(rng() % (kHigh - height + 1));
                SurfacePtr dst = RandomSurface(kWide, kHigh, rng);
                CheckBlit(simd, mmx, b, *dst, *src, *mask);
                if (testing::Test::HasFatalFailure()) return;
                ++blits;
            }
        });
    });
    EXPECT_GT(blits, 0);
}

TEST(KernelReferenceTest, WholeRowsAndTallAreas) {
    // Surfaces exactly as wide as the blit, drawn whole, so that the rows of
    // source and target lie back to back; and areas taller than the rows the
    // MMX table draws before it hands an odd last column to the plain one.
    struct Shape {
        int width, height;
        bool whole;  // surfaces of the blit's size; otherwise wider and taller ones
    };
    const Shape shapes[] = {{1, 1, true},   {1, 5, true},    {2, 3, true},   {3, 4, true},     {5, 3, true},
                            {7, 2, true},   {8, 3, true},    {9, 5, true},   {16, 2, true},    {17, 3, true},
                            {1, 70, false}, {3, 129, false}, {9, 66, false}, {17, 130, false}, {40, 65, false}};
    std::mt19937 rng(1301);
    long blits = 0;
    ForEachTable([&](int simd, bool mmx) {
        for (const Shape& shape : shapes) {
            const int sw = shape.whole ? shape.width : shape.width + 11;
            const int sh = shape.whole ? shape.height : shape.height + 3;
            SurfacePtr src = RandomSurface(sw, sh, rng);
            SurfacePtr mask = RandomSurface(sw, sh, rng);
            ForEachKernel([&](int index, uint32_t flags) {
                const int n = (index & 15) + (index >> 4) + static_cast<int>(blits);
                Blit b = KernelBlit(index, flags, n, rng, shape.width, shape.height);
                if (!shape.whole) {
                    b.sx = n % 11;
                    b.sy = n % 3;
                    b.tx = (n * 7) % 11;
                    b.ty = (n + 1) % 3;
                }
                SurfacePtr dst = RandomSurface(sw, sh, rng);
                CheckBlit(simd, mmx, b, *dst, *src, *mask);
                ++blits;
            });
            if (testing::Test::HasFatalFailure()) return;
        }
    });
    EXPECT_GT(blits, 0);
}

TEST(KernelReferenceTest, BlendsWithinOneSurfaceGoPixelByPixel) {
    // An area drawn onto itself one row down and one column right: each
    // pixel reads a source that the rows above may have written already, so
    // only the kernel loop's order (rows top first, pixels left to right;
    // with MMX the even part of every row, then the odd last column) gives
    // these bytes.
    std::mt19937 rng(77);
    ForEachTable([&](int simd, bool mmx) {
        for (int index : {0x00, 0x12, 0x01, 0x23, 0x2B}) {
            for (uint32_t sw : {BLT_ALPHA, 0u}) {
                for (int width : {1, 3, 4, 9, 21}) {
                    SurfacePtr s = RandomSurface(24, 8, rng);
                    const Blit b{index, static_cast<uint32_t>(index) | sw, 160, 0xFFFFFF, width, 6, 1, 1, 2, 2};
                    const int op = index & 15;
                    // The expected picture, one pixel at a time in the kernels' order.
                    std::vector<uint32_t> expect = Pixels(*s);
                    auto draw = [&](int col, int row, bool by_mmx) {
                        uint32_t& px = expect[(b.ty + row) * 24 + b.tx + col];
                        const uint32_t from = expect[(b.sy + row) * 24 + b.sx + col];
                        px = Combine(by_mmx, index, b.flags, b.level, b.color, from, px, 0);
                    };
                    const int even = mmx ? width & ~1 : width;
                    for (int row = 0; row < b.height; ++row)
                        for (int col = 0; col < even; ++col) draw(col, row, mmx);
                    if (even < width)
                        for (int row = 0; row < b.height; ++row) draw(width - 1, row, false);
                    const RECT area{b.sx, b.sy, b.sx + width, b.sy + b.height};
                    BLTPARAM p;
                    p.flags = b.flags;
                    p.level = static_cast<int16_t>(b.level);
                    ASSERT_EQ(s->Blt(b.tx, b.ty, s.get(), &area, nullptr, &p), 1);
                    ASSERT_EQ(Pixels(*s), expect) << "simd " << simd << (mmx ? " mmx" : " plain") << " op " << op
                                                  << " index " << index << " flags " << std::hex << b.flags
                                                  << std::dec << " width " << width;
                }
            }
        }
    });
}

}  // namespace
}  // namespace nesu::DxDraw
