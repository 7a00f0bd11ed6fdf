// BltQuad and BltTriangle: the square copy, the diamond's shared rows, the
// triangle's half-open rows, clipping and sources read only inside.
#include <gtest/gtest.h>

#include <vector>

#include "dxdraw/dxsurface/surface.h"
#include "tests/dxdraw/surface_fixtures.h"

namespace nesu::DxDraw {
namespace {

using test::MakeSurface;
using test::Px;
using test::SurfacePtr;

// Op 3 at level 256 adds the source: with a source of all 1, each pixel of
// the target counts how often it was drawn.
BLTPARAM Counting() {
    BLTPARAM p;
    p.flags = 3;
    p.level = 256;
    return p;
}
// Every colour channel is 1 and the top byte 0, so a few additions stay far below the 255 at which
// a channel is full.
SurfacePtr Ones(int size) {
    return MakeSurface(size, size, [](int, int) { return 0x00010101u; });
}
// The three channels of Ones are equal, so the lowest one is enough for the count.
int Count(const DxSurface& s, int x, int y) { return static_cast<int>(Px(s, x, y) & 0xFF); }

// Corner points are inclusive: 2 to 9 in the target and 0 to 7 in the source are both 8 pixels,
// which makes the mapping one to one. The update rectangle has exclusive right and bottom edges,
// hence 10 for a last pixel at 9.
TEST(QuadBlitTest, SquareCopiesPixelForPixel) {
    // Each source pixel holds its own position, and 0x20 in the top byte shows that this byte is
    // copied as well and tells pixel (0, 0) from the empty target.
    SurfacePtr src = MakeSurface(8, 8, [](int x, int y) { return 0x20000000u | static_cast<uint32_t>(y << 8 | x); });
    SurfacePtr dst = MakeSurface(12, 12);
    const int16_t target[8] = {2, 2, 9, 2, 9, 9, 2, 9};
    const int16_t source[8] = {0, 0, 7, 0, 7, 7, 0, 7};
    EXPECT_EQ(dst->BltQuad(target, src.get(), source, nullptr, nullptr), 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x <= 9 && y >= 2 && y <= 9;
            ASSERT_EQ(Px(*dst, x, y), inside ? Px(*src, x - 2, y - 2) : 0u) << x << "," << y;
        }
    EXPECT_EQ(dst->GetUpdateRect(), (RECT{2, 2, 10, 10}));
}

// The corners are top (7, 1), right (13, 7), bottom (7, 13) and left (1, 7). Row 4 runs from x = 4
// to 10 and so does row 10; row 7, the widest, belongs to both halves and is expected to count 3.
TEST(QuadBlitTest, DiamondDrawsTheRowWhereBandsMeetThreeTimes) {
    SurfacePtr src = Ones(16);
    SurfacePtr dst = MakeSurface(16, 16);
    const int16_t points[8] = {7, 1, 13, 7, 7, 13, 1, 7};
    const BLTPARAM p = Counting();
    EXPECT_EQ(dst->BltQuad(points, src.get(), points, nullptr, &p), 1);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            int want = 0;
            if (y >= 1 && y < 7 && x >= 8 - y && x <= y + 6) want = 1;
            if (y == 7 && x >= 1 && x <= 13) want = 3;
            if (y > 7 && y <= 13 && x >= y - 6 && x <= 20 - y) want = 1;
            ASSERT_EQ(Count(*dst, x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(dst->GetUpdateRect(), (RECT{1, 1, 14, 14}));
}

// Row 2 covers x = 2 to 12 and each row below is one pixel shorter, down to x = 2 and 3 in row 11.
// The bottom point at y = 12 is not drawn, yet the update rectangle still includes its row and
// ends at 13.
TEST(QuadBlitTest, TriangleRowsStopBeforeTheBottomPoint) {
    SurfacePtr src = Ones(16);
    SurfacePtr dst = MakeSurface(16, 16);
    const int16_t points[6] = {2, 2, 12, 2, 2, 12};
    const BLTPARAM p = Counting();
    EXPECT_EQ(dst->BltTriangle(points, src.get(), points, nullptr, &p), 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int want = (y >= 2 && y <= 11 && x >= 2 && x <= 12 - (y - 2)) ? 1 : 0;
            ASSERT_EQ(Count(*dst, x, y), want) << x << "," << y;
        }
    EXPECT_EQ(dst->GetUpdateRect(), (RECT{2, 2, 13, 13}));
}

TEST(QuadBlitTest, ClipAndSourceBoundsLimitWhatIsDrawn) {
    const int16_t points[8] = {-3, -3, 5, -3, 5, 5, -3, 5};
    const BLTPARAM p = Counting();
    {
        // Target points outside the surface and a clip: only the clipped part.
        SurfacePtr src = Ones(16);
        SurfacePtr dst = MakeSurface(8, 8);
        // Nine source pixels for the nine target pixels from -3 to 5, all inside the 16 x 16
        // source, so only the clip limits the result.
        const int16_t source[8] = {0, 0, 8, 0, 8, 8, 0, 8};
        const RECT clip{1, 0, 4, 3};
        EXPECT_EQ(dst->BltQuad(points, src.get(), source, &clip, &p), 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(Count(*dst, x, y), (x >= 1 && x < 4 && y < 3) ? 1 : 0) << x << "," << y;
        EXPECT_EQ(dst->GetUpdateRect(), (RECT{1, 0, 4, 3}));
    }
    {
        // Source points reaching out of a 4 x 4 source: those pixels are skipped.
        SurfacePtr src = Ones(4);
        SurfacePtr dst = MakeSurface(8, 8);
        const int16_t target[8] = {0, 0, 7, 0, 7, 7, 0, 7};
        // The source position is the target position minus 2, so the valid source columns 0 to 3
        // fall on target columns 2 to 5, and the rows likewise.
        const int16_t source[8] = {-2, -2, 5, -2, 5, 5, -2, 5};
        EXPECT_EQ(dst->BltQuad(target, src.get(), source, nullptr, &p), 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(Count(*dst, x, y), (x >= 2 && x < 6 && y >= 2 && y < 6) ? 1 : 0) << x << "," << y;
    }
    {
        // Points far outside every surface.
        SurfacePtr src = Ones(4);
        SurfacePtr dst = MakeSurface(8, 8);
        // Edges between these points span up to 65535, more than 16 bits with a sign can hold.
        // Only the return value is checked, not which pixels are drawn.
        const int16_t target[8] = {-32768, -32768, 32767, -32000, 32767, 32767, -32768, 32000};
        const int16_t source[8] = {-32768, 32767, 32767, -32768, 0, 0, 3, 3};
        EXPECT_EQ(dst->BltQuad(target, src.get(), source, nullptr, &p), 1);
        const int16_t tri[6] = {-32768, 32767, 32767, -32768, 4, 4};
        EXPECT_EQ(dst->BltTriangle(tri, src.get(), tri, nullptr, &p), 1);
    }
}

TEST(QuadBlitTest, EmptyKernelsAndMissingMasksDrawNothing) {
    SurfacePtr src = Ones(8);
    SurfacePtr mask = Ones(8);
    const int16_t quad[8] = {0, 0, 7, 0, 7, 7, 0, 7};
    const int16_t tri[6] = {0, 0, 7, 0, 0, 7};
    // The result serves three checks: the return value, whether pixel (0, 0) was drawn, and
    // whether the update rectangle is set or stays empty.
    struct Case {
        const char* name;
        uint32_t flags;
        DxSurface* mask;
        int result;
    };
    const Case cases[] = {
        {"op 7", 7, nullptr, 0},
        {"index 64", 64, nullptr, 0},
        {"op 6", 6, mask.get(), 0},
        {"op 5 without a mask", 5, nullptr, 0},
        {"op 5 with a mask", 5, mask.get(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BLTPARAM p;
        p.flags = c.flags;
        p.level = 512;
        p.mask = c.mask;
        SurfacePtr dst = MakeSurface(8, 8);
        EXPECT_EQ(dst->BltQuad(quad, src.get(), quad, nullptr, &p), c.result);
        EXPECT_EQ(dst->BltTriangle(tri, src.get(), tri, nullptr, &p), c.result);
        // The quad and the triangle both cover this pixel, but op 5 with this mask leaves 1 after
        // two draws where op 3 would have counted 2.
        EXPECT_EQ(Count(*dst, 0, 0), c.result ? 1 : 0);
        EXPECT_EQ(dst->GetUpdateRect(), (c.result ? RECT{0, 0, 8, 8} : RECT{}));
    }
    SurfacePtr dst = MakeSurface(8, 8);
    EXPECT_EQ(dst->BltQuad(quad, nullptr, quad, nullptr, nullptr), 0);
}

TEST(QuadBlitTest, FlagsReachThePlainKernelUnchanged) {
    // 0x30000 is "no alpha" to the plain kernels (Blt would clear bit 17).
    SurfacePtr src = MakeSurface(4, 4, [](int, int) { return 0xFF102030u; });
    SurfacePtr dst = MakeSurface(4, 4, [](int, int) { return 0x00405060u; });
    const int16_t quad[8] = {0, 0, 3, 0, 3, 3, 0, 3};
    BLTPARAM p;
    p.flags = 0x30000;
    EXPECT_EQ(dst->BltQuad(quad, src.get(), quad, nullptr, &p), 1);
    // The source pixel arrives whole, with its 0xFF top byte, although that byte marks it as
    // invisible.
    EXPECT_EQ(Px(*dst, 1, 1), 0xFF102030u);
    p.flags = BLT_ALPHA;
    // The first blit overwrote the target, so its colour is put back. With BLT_ALPHA the invisible
    // source then leaves 0x405060 in place, and only the top byte is expected to be 0xFF.
    dst->Fill(nullptr, 0x405060, 255);
    EXPECT_EQ(dst->BltQuad(quad, src.get(), quad, nullptr, &p), 1);
    EXPECT_EQ(Px(*dst, 1, 1), 0xFF405060u);
}

}  // namespace
}  // namespace nesu::DxDraw
