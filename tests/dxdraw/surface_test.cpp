// DxSurface32: Blt's clipping and shortcuts, the MMX/plain split of a row,
// fills, SetAlpha, Stretch, Clone, reference counts and the factory.
#include "dxdraw/dxsurface/surface.h"

#include <gtest/gtest.h>

#include <random>

#include "dxdraw/dxsurface/kernel.h"
#include "dxdraw/dxsurface/library_init.h"
#include "lib/debug.h"
#include "tests/dxdraw/surface_fixtures.h"

namespace nesu::DxDraw {
namespace {

using test::MakeSurface;
using test::Px;
using test::SurfacePtr;

// Source pixel (x, y) of a 4 x 4 source: distinct, with a transparency byte.
uint32_t SourcePixel(int x, int y) { return 0x40000000u | static_cast<uint32_t>((y + 1) << 8 | (x + 1)); }

// Chooses the kernel table for the test's lifetime.
class MmxScope {
public:
    // LibraryTest expects IsMmxInUse() to match IsMmxPresent() straight after InitBlitter(), so
    // the choice between the tables has to come second to stick.
    explicit MmxScope(bool on) {
        InitBlitter();
        EnableMMX(on);
    }
    // Leaves MMX off whatever was set before, instead of restoring the earlier state. Two scopes
    // therefore must not overlap: the inner one's end would switch the outer one to the plain
    // kernels.
    ~MmxScope() { EnableMMX(0); }
};

// The result tells two kinds of nothing apart: a source area without pixels gives 0, while a valid
// area whose target is clipped away gives 1 with an empty update rectangle.
TEST(BltTest, ClipTable) {
    struct Case {
        const char* name;
        int x, y;
        bool has_area;
        RECT area;
        bool has_clip;
        RECT clip;
        int result;
        RECT drawn;  // target rectangle written (and the update rectangle)
        int sx, sy;  // source pixel that lands on its top-left corner
    };
    // Cutting one side moves the other by the same amount. At (-1, -2) the 4 x 4 source would
    // cover {-1, -2, 3, 2}; the target cuts that to {0, 0, 3, 2} and the first pixel read becomes
    // (1, 2). An area {-1, -2, 2, 2} drawn at (3, 3) loses one column and two rows, so drawing
    // starts at (4, 5). The last two cases would move x or y by 2147483648 from 2147483000, which
    // does not fit in 32 bits, and must still draw nothing.
    const Case cases[] = {
        {"whole source", 2, 2, false, {}, false, {}, 1, {2, 2, 6, 6}, 0, 0},
        {"negative position", -1, -2, false, {}, false, {}, 1, {0, 0, 3, 2}, 1, 2},
        {"past the right and bottom", 6, 7, false, {}, false, {}, 1, {6, 7, 8, 8}, 0, 0},
        {"given clip", 2, 2, false, {}, true, {3, 3, 5, 9}, 1, {3, 3, 5, 6}, 1, 1},
        {"clip larger than the target", 5, 5, false, {}, true, {-10, -10, 100, 100}, 1, {5, 5, 8, 8}, 0, 0},
        {"source area", 0, 0, true, {1, 2, 3, 4}, false, {}, 1, {0, 0, 2, 2}, 1, 2},
        {"area reaching out of the source", 3, 3, true, {-1, -2, 2, 2}, false, {}, 1, {4, 5, 6, 7}, 0, 0},
        {"area reaching out right", 0, 0, true, {2, 2, 9, 9}, false, {}, 1, {0, 0, 2, 2}, 2, 2},
        {"area outside the source", 0, 0, true, {4, 0, 8, 4}, false, {}, 0, {}, 0, 0},
        {"empty area", 0, 0, true, {1, 1, 1, 3}, false, {}, 0, {}, 0, 0},
        {"everything clipped away", 9, 0, false, {}, false, {}, 1, {}, 0, 0},
        {"empty clip", 0, 0, false, {}, true, {2, 2, 2, 2}, 1, {}, 0, 0},
        {"far away", 2147483000, -2147483000, false, {}, false, {}, 1, {}, 0, 0},
        {"area from far left to a far right", 2147483000, 0, true, {INT32_MIN, 0, 2, 2}, false, {}, 1, {}, 0, 0},
        {"area from far up to a far bottom", 0, 2147483000, true, {0, INT32_MIN, 2, 2}, false, {}, 1, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr src = MakeSurface(4, 4, SourcePixel);
        SurfacePtr dst = MakeSurface(8, 8);
        ASSERT_TRUE(src && dst);
        EXPECT_EQ(
            dst->Blt(c.x, c.y, src.get(), c.has_area ? &c.area : nullptr, c.has_clip ? &c.clip : nullptr, nullptr),
            c.result);
        // The update rectangle has to be exactly the clipped target, and stay empty where nothing
        // was written.
        EXPECT_EQ(dst->GetUpdateRect(), c.drawn);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= c.drawn.left && x < c.drawn.right && y >= c.drawn.top && y < c.drawn.bottom;
                // SourcePixel always sets 0x40000000, so a copied pixel can't be taken for an
                // untouched one, which is 0. An empty drawn rectangle makes inside false
                // everywhere, so those cases check that the whole target stayed 0.
                const uint32_t want = inside ? SourcePixel(c.sx + x - c.drawn.left, c.sy + y - c.drawn.top) : 0;
                ASSERT_EQ(Px(*dst, x, y), want) << x << "," << y;
            }
        }
    }
}

// A surface whose Create failed must still be harmless as source, as target and as the object of
// the other calls.
TEST(BltTest, NoSourceOrNoPixelsDrawsNothing) {
    SurfacePtr dst = MakeSurface(4, 4);
    EXPECT_EQ(dst->Blt(0, 0, nullptr, nullptr, nullptr, nullptr), 0);
    SurfacePtr empty(CreateSurface(32));
    EXPECT_EQ(empty->Create(0, 4), 0);
    EXPECT_EQ(empty->GetClipRect(), RECT{});
    EXPECT_EQ(dst->Blt(0, 0, empty.get(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(empty->Blt(0, 0, dst.get(), nullptr, nullptr, nullptr), 0);
    // Fill, SetAlpha and Stretch have no result checked here; what counts is that they get by
    // without pixels and leave the update rectangle empty, as checked last.
    empty->Fill(nullptr, 0x123456, 255);
    empty->SetAlpha(nullptr, 0);
    empty->Stretch(nullptr, dst.get(), nullptr);
    EXPECT_EQ(empty->Clone(1, nullptr), nullptr);
    EXPECT_EQ(empty->Clone(2, nullptr), nullptr);
    EXPECT_EQ(empty->GetUpdateRect(), RECT{});
}

// The hot spot (1, 2) is taken off the position, so drawing at (5, 5) puts the corner at (4, 3).
// The 2 x 2 picture is read from {2, 1, 4, 3} of the source, hence SourcePixel(2, 1) in that
// corner.
TEST(BltTest, BltSpriteDrawsAtTheHotSpot) {
    SurfacePtr src = MakeSurface(4, 4, SourcePixel);
    SurfacePtr dst = MakeSurface(8, 8);
    TEXANIM frame{2, 2, 1, 2, 2, 1, 4, 3, 0};
    EXPECT_EQ(dst->BltSprite(5, 5, src.get(), &frame, nullptr, nullptr), 1);
    EXPECT_EQ(dst->GetUpdateRect(), (RECT{4, 3, 6, 5}));
    EXPECT_EQ(Px(*dst, 4, 3), SourcePixel(2, 1));
    EXPECT_EQ(Px(*dst, 5, 4), SourcePixel(3, 2));
}

// One pixel 200 over 100 at constant opacity 77: 129 plain, 130 MMX.
struct OpacityRow {
    // Weighted by hand, 100 + 100 * 77 / 256 is about 130.08. The two kernel families round
    // differently, so a result of 129 or 130 shows which of them drew a pixel.
    SurfacePtr src = MakeSurface(8, 1, [](int, int) { return 0x00C8C8C8u; });
    SurfacePtr dst = MakeSurface(8, 1, [](int, int) { return 0x00646464u; });
    int Draw(int width, uint32_t flags, int level) {
        BLTPARAM p;
        p.flags = flags;
        p.level = static_cast<int16_t>(level);
        // The source area limits the drawing to the first width columns; the rest of the 8 pixel
        // row keeps its 100.
        const RECT area{0, 0, width, 1};
        return dst->Blt(0, 0, src.get(), &area, nullptr, &p);
    }
    // The three colour bytes are equal in both surfaces, so the lowest one stands for the pixel.
    uint8_t Blue(int x) const { return static_cast<uint8_t>(Px(*dst, x, 0)); }
};

TEST(BltTest, MmxTakesTheEvenColumnsAndPlainTheOddLastOne) {
    struct Case {
        bool mmx;
        int width;
        uint8_t expect[8];  // 0 means untouched (100)
    };
    // Width 5 with MMX draws two pairs at 130 and leaves the fifth column to the plain kernel at
    // 129. Width 1 has no pair at all, so it gives 129 even with MMX on. Untouched columns are
    // listed as 100.
    const Case cases[] = {
        {true, 1, {129, 100, 100, 100, 100, 100, 100, 100}},
        {true, 2, {130, 130, 100, 100, 100, 100, 100, 100}},
        {true, 5, {130, 130, 130, 130, 129, 100, 100, 100}},
        {false, 5, {129, 129, 129, 129, 129, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mmx " << c.mmx << " width " << c.width);
        MmxScope scope(c.mmx);
        OpacityRow row;
        EXPECT_EQ(row.Draw(c.width, 2, 77), 1);
        for (int x = 0; x < 8; ++x) EXPECT_EQ(row.Blue(x), c.expect[x]) << x;
    }
}

TEST(BltTest, ACopyWithinOneSurfaceWalksItsRowsTopFirst) {
    // Rows n of a 4 x 8 surface hold the value n + 1 in every pixel.
    auto rows = [] { return MakeSurface(4, 8, [](int, int y) { return static_cast<uint32_t>(y + 1); }); };
    // Both tables have to give the same row order, since the overlapping copies below depend on
    // it.
    for (bool mmx : {false, true}) {
        MmxScope scope(mmx);
        // Full-width rows lie back to back: the upper half onto the lower
        // half (apart) copies exactly.
        SurfacePtr s = rows();
        const RECT upper{0, 0, 4, 4};
        ASSERT_EQ(s->Blt(0, 4, s.get(), &upper, nullptr, nullptr), 1);
        // The lower half repeats the upper one: row 4 holds 1 and row 7 holds 4, while rows 0 to 3
        // keep their own values.
        for (int y = 0; y < 8; ++y) EXPECT_EQ(Px(*s, 2, y), static_cast<uint32_t>(y < 4 ? y + 1 : y - 3)) << y;
        // Overlapping, one row down: each row is copied after the one above
        // it was written, so the top row runs down the whole area.
        s = rows();
        const RECT most{0, 0, 4, 7};
        ASSERT_EQ(s->Blt(0, 1, s.get(), &most, nullptr, nullptr), 1);
        // Row 0 is written to row 1, which is then the source for row 2, and so on, so the value 1
        // reaches row 7. Walking the rows from the bottom, or copying the block as memmove does,
        // would give 1, 1, 2, 3 and so on.
        for (int y = 0; y < 8; ++y) EXPECT_EQ(Px(*s, 1, y), 1u) << y;
        // One row up: every row moves.
        s = rows();
        const RECT lower{0, 1, 4, 8};
        ASSERT_EQ(s->Blt(0, 0, s.get(), &lower, nullptr, nullptr), 1);
        // Moving up, a row is read before it is overwritten, so row y receives the old row y + 1
        // with its value y + 2.
        for (int y = 0; y < 7; ++y) EXPECT_EQ(Px(*s, 3, y), static_cast<uint32_t>(y + 2)) << y;
        // Row 7 is a source but not a target of this copy and keeps its 8.
        EXPECT_EQ(Px(*s, 3, 7), 8u);
    }
}

TEST(BltTest, ConstantOpacityShortcuts) {
    // Source transparency 0x80 over a target with 0x10: whether the kernel
    // ran shows in the target's transparency byte.
    auto run = [](bool mmx, uint32_t flags, int level, uint32_t* out, RECT* update) {
        // Fresh surfaces for each run keep one result from feeding the next. The scope closes when
        // run returns, so MMX is off between runs.
        MmxScope scope(mmx);
        SurfacePtr src = MakeSurface(4, 1, [](int, int) { return 0x80C86432u; });
        SurfacePtr dst = MakeSurface(4, 1, [](int, int) { return 0x10204060u; });
        BLTPARAM p;
        p.flags = flags;
        p.level = static_cast<int16_t>(level);
        const int r = dst->Blt(0, 0, src.get(), nullptr, nullptr, &p);
        *out = Px(*dst, 0, 0);
        *update = dst->GetUpdateRect();
        return r;
    };
    uint32_t px, copy, alpha_copy;
    RECT update;
    for (bool mmx : {false, true}) {
        SCOPED_TRACE(mmx);
        // Level 0 leaves everything, the transparency byte and the update
        // rectangle included.
        EXPECT_EQ(run(mmx, 2, 0, &px, &update), 1);
        // The result is still 1: leaving out a fully transparent draw counts as success. A changed
        // top byte would show that the kernel had run.
        EXPECT_EQ(px, 0x10204060u);
        EXPECT_EQ(update, RECT{});
        EXPECT_EQ(run(mmx, 0x10002, 0, &px, &update), 1);
        EXPECT_EQ(px, 0x10204060u);
        // With BLT_KEEPOPACITY the kernel runs: the colours stay, the
        // transparency byte becomes the source's.
        EXPECT_EQ(run(mmx, 2 | BLT_KEEPOPACITY, 0, &px, &update), 1);
        // 0x80 comes from the source and 204060 from the target. The update rectangle now covers
        // the row, although no colour changed.
        EXPECT_EQ(px, 0x80204060u);
        EXPECT_EQ(update, (RECT{0, 0, 4, 1}));
        // Level 256 is exactly index 0.
        run(mmx, 0, 0, &copy, &update);
        // A level of 256 means full opacity, so the blend is replaced by the plain copy, or with
        // BLT_ALPHA by the copy by transparency. The pixel from that simpler call is the
        // reference.
        EXPECT_EQ(run(mmx, 2, 256, &px, &update), 1);
        EXPECT_EQ(px, copy);
        run(mmx, BLT_ALPHA, 0, &alpha_copy, &update);
        EXPECT_EQ(run(mmx, 0x10002, 256, &px, &update), 1);
        EXPECT_EQ(px, alpha_copy);
    }
    // Only the MMX weights tell op 2 at 256 from the copy by transparency.
    run(true, 0x10002 | BLT_KEEPOPACITY, 256, &px, &update);
    run(true, BLT_ALPHA, 0, &alpha_copy, &update);
    // BLT_KEEPOPACITY turns the level 256 shortcut off as well, so the blending kernel runs here
    // and its rounding shows in the pixel.
    EXPECT_NE(px, alpha_copy);
}

TEST(BltTest, KernelsWithoutEntriesOrMaskDrawNothing) {
    SurfacePtr src = MakeSurface(4, 4, SourcePixel);
    // This mask covers pixel (1, 1), the one checked below. A draw cut down to the mask's size
    // would change it, so the test proves that the whole call is refused.
    SurfacePtr small_mask = MakeSurface(2, 2, [](int, int) { return 0x000000FFu; });
    SurfacePtr mask = MakeSurface(4, 4, [](int, int) { return 0x000000FFu; });
    struct Case {
        const char* name;
        uint32_t flags;
        DxSurface* mask;
        int result;
    };
    // An index is the group times 16 plus the op: 63 is 3 * 16 + 15, and 64 lies just past the
    // four groups. Op 6 is refused with a mask too, so there the missing kernel decides and not
    // the missing mask.
    const Case cases[] = {
        {"op 6 without a mask", 6, nullptr, 0},
        {"op 6 with a mask", 6, mask.get(), 0},
        {"op 7", 7, nullptr, 0},
        {"op 15 of group 3", 63, nullptr, 0},
        {"index 64", 64, nullptr, 0},
        {"op 5 without a mask", 5, nullptr, 0},
        {"op 5 with a mask smaller than the area", 5, small_mask.get(), 0},
        {"op 5 with a mask", 5, mask.get(), 1},
    };
    for (bool mmx : {false, true}) {
        MmxScope scope(mmx);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SurfacePtr dst = MakeSurface(4, 4);
            BLTPARAM p;
            p.flags = c.flags;
            p.level = 512;
            p.mask = c.mask;
            EXPECT_EQ(dst->Blt(0, 0, src.get(), nullptr, nullptr, &p), c.result);
            // With mask bytes of 255 and level 512, op 5 delivers the source pixel unchanged, its
            // transparency byte included.
            EXPECT_EQ(Px(*dst, 1, 1), c.result ? SourcePixel(1, 1) : 0u);
            // A refused call must not mark anything as updated.
            EXPECT_EQ(dst->GetUpdateRect(), (c.result ? RECT{0, 0, 4, 4} : RECT{}));
        }
    }
}

TEST(BltTest, WorkingParametersAreBltsOwn) {
    for (bool mmx : {false, true}) {
        SCOPED_TRACE(mmx);
        MmxScope scope(mmx);
        SurfacePtr src = MakeSurface(2, 1, [](int, int) { return 0xFF102030u; });
        // Bit 17 is cleared, so 0x30000 blends by transparency in both tables.
        SurfacePtr dst = MakeSurface(2, 1, [](int, int) { return 0x00405060u; });
        BLTPARAM p;
        p.flags = 0x30000;
        EXPECT_EQ(dst->Blt(0, 0, src.get(), nullptr, nullptr, &p), 1);
        // Source transparency 0xFF is invisible, so the target keeps its colours 405060 while its
        // top byte becomes the source's 0xFF. A plain copy would have brought in 102030.
        EXPECT_EQ(Px(*dst, 1, 0), 0xFF405060u);
        // Without BLT_COLOR the colour is not applied.
        p.flags = 0;
        // Black is chosen so that a colour applied by mistake would be likely to show in the
        // copied pixel.
        p.color = 0;
        EXPECT_EQ(dst->Blt(0, 0, src.get(), nullptr, nullptr, &p), 1);
        EXPECT_EQ(Px(*dst, 0, 0), 0xFF102030u);
        // The caller's block is left as it was.
        EXPECT_EQ(p.flags, 0u);
        EXPECT_EQ(p.color, 0u);
    }
}

// The top byte holds transparency, the reverse of the opacity passed in: Fill stores 255 minus the
// opacity, so opacity 0 gives 0xFF and opacity 255 gives 0x00.
TEST(FillTest, FillAndSetAlpha) {
    SurfacePtr s = MakeSurface(4, 3, [](int x, int y) { return 0x30000000u | static_cast<uint32_t>(x + 4 * y); });
    s->Fill(nullptr, 0, 0);
    EXPECT_EQ(Px(*s, 3, 2), 0xFF000000u);
    EXPECT_EQ(s->GetUpdateRect(), (RECT{0, 0, 4, 3}));
    // The top byte 0xAB of the colour is dropped; the stored one comes from the opacity alone.
    s->Fill(nullptr, 0xAB123456, 255);
    EXPECT_EQ(Px(*s, 0, 0), 0x00123456u);
    s->SetUpdateRect({});
    // 0x1C0 AND 255 is 0xC0, and 255 - 0xC0 is 0x3F. The rectangle is clipped to {0, 1, 2, 3}. The
    // cast to a const reference allows taking the address of a temporary, which lives until the
    // end of this statement.
    s->Fill(&(const RECT&)RECT{-2, 1, 2, 9}, 0x000001, 0x1C0);  // opacity AND 255
    EXPECT_EQ(Px(*s, 1, 2), 0x3F000001u);
    EXPECT_EQ(Px(*s, 2, 2), 0x00123456u);
    EXPECT_EQ(s->GetUpdateRect(), (RECT{0, 1, 2, 3}));
    s->FillXYWH(3, 0, 1, 1, 0x00FF00, 255);
    EXPECT_EQ(Px(*s, 3, 0), 0x0000FF00u);
    // A width of 0 fills nothing, so the pixel keeps the value of the earlier fill.
    s->FillXYWH(0, 0, 0, 3, 0xFFFFFF, 255);
    EXPECT_EQ(Px(*s, 0, 0), 0x00123456u);

    s->SetUpdateRect({});
    const RECT row{0, 0, 4, 1};
    s->Fill(&row, 0x000000, 255 - 0x30);  // transparency 0x30
    // Opacity 0xF0 is transparency 0x0F, and 0x30 OR 0x0F is 0x3F. Taking the larger value would
    // leave 0x30, and storing it would give 0x0F.
    s->SetAlpha(&row, 0xF0);              // ORs 0x0F in: 0x3F, not the larger 0x30
    EXPECT_EQ(Px(*s, 0, 0) >> 24, 0x3Fu);
    // Opacity 255 ORs in 0, so SetAlpha can make pixels more transparent but not opaque again.
    s->SetAlpha(nullptr, 255);
    EXPECT_EQ(Px(*s, 0, 0) >> 24, 0x3Fu);
    // Clipped to the 4 x 3 surface, this rectangle is the single pixel (3, 2); its left neighbour
    // must stay at 0.
    s->SetAlpha(&(const RECT&)RECT{3, 2, 10, 10}, 0);
    EXPECT_EQ(Px(*s, 3, 2) >> 24, 0xFFu);
    EXPECT_EQ(Px(*s, 2, 2) >> 24, 0x00u);
    s->SetAlpha(nullptr, 0);
    // Both pixels reach 0xFF from different transparencies, 0x00 and 0x3F, and keep their colours.
    EXPECT_EQ(Px(*s, 2, 1), 0xFF123456u);
    EXPECT_EQ(Px(*s, 1, 1), 0xFF000001u);
}

TEST(StretchTest, ShrinkAveragesAndEnlargeRepeats) {
    struct Case {
        const char* name;
        int src_w, src_h;
        std::vector<uint32_t> src;  // rows top first
        RECT target;
        std::vector<uint32_t> expect;  // the target rectangle, rows top first
    };
    // Averages are taken byte by byte and rounded down: 0x10 and 0x12 give 0x11, while 3 and 4
    // give 3. Going from 3 to 2 columns, the first covers source column 0 and the second columns 1
    // and 2, so 0x10 and 0x11 give 0x10. In the two-pass case the top left block gives 1 and 4 for
    // its rows, then 2. Enlarging 2 rows to 3 reads rows 0, 0 and 1.
    const Case cases[] = {
        {"4 to 2 truncates",
         4,
         1,
         {0x01010101, 0x02020202, 0x10FF0003, 0x12FF0004},
         {0, 0, 2, 1},
         {0x01010101, 0x11FF0003}},
        {"2 to 4 repeats",
         2,
         1,
         {0x01020304, 0x05060708},
         {0, 0, 4, 1},
         {0x01020304, 0x01020304, 0x05060708, 0x05060708}},
        {"3 to 2", 3, 1, {0x000000FF, 0x00000010, 0x00000011}, {0, 0, 2, 1}, {0x000000FF, 0x00000010}},
        {"4 x 4 to 2 x 2 in two passes",
         4,
         4,
         {1, 2, 0, 0, 4, 4, 0, 0, 9, 9, 9, 9, 9, 9, 9, 10},
         {1, 1, 3, 3},
         {2, 0, 9, 9}},
        {"columns 1 to 3", 1, 2, {0x00000007, 0x00000009}, {0, 0, 1, 3}, {7, 7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr src = MakeSurface(c.src_w, c.src_h, [&](int x, int y) { return c.src[y * c.src_w + x]; });
        // The filler 0xEEEEEEEE shows a write outside the target rectangle as well as a pixel
        // missing inside it.
        SurfacePtr dst = MakeSurface(5, 5, [](int, int) { return 0xEEEEEEEEu; });
        dst->Stretch(&c.target, src.get(), nullptr);
        const int w = c.target.right - c.target.left;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                const bool inside =
                    x >= c.target.left && x < c.target.right && y >= c.target.top && y < c.target.bottom;
                // The expected list covers just the target rectangle, so its rows are w apart and
                // start at the target's corner.
                const uint32_t want = inside ? c.expect[(y - c.target.top) * w + (x - c.target.left)] : 0xEEEEEEEEu;
                ASSERT_EQ(Px(*dst, x, y), want) << x << "," << y;
            }
        }
    }
}

// Horizontal then vertical, by the book.
std::vector<uint32_t> StretchByHand(const DxSurface& s, RECT a, int tw, int th) {
    // Serves as the reference for Stretch and clips nothing: the area must lie inside the surface,
    // and neither it nor the target may be empty.
    const int aw = a.right - a.left, ah = a.bottom - a.top;
    auto byte = [](uint32_t v, int c) { return (v >> (8 * c)) & 255; };
    // The intermediate picture already has the target's width but still the area's height.
    std::vector<uint32_t> mid(static_cast<size_t>(tw) * ah), out(static_cast<size_t>(tw) * th);
    for (int y = 0; y < ah; ++y)
        for (int i = 0; i < tw; ++i) {
            // Width and height are decided separately, so a stretch can repeat columns and average
            // rows.
            if (tw > aw) {
                mid[y * tw + i] = Px(s, a.left + i * aw / tw, a.top + y);
                continue;
            }
            // Column i averages the source columns from lo up to but not including hi. With 94
            // columns shrunk to 11, the first covers 0 to 7 and the second 8 to 16. As tw is at
            // most aw here, hi is greater than lo and the division below can't be by zero. At
            // equal sizes a range holds one column, which makes this a copy.
            const int lo = i * aw / tw, hi = (i + 1) * aw / tw;
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (int k = lo; k < hi; ++k) sum += byte(Px(s, a.left + k, a.top + y), c);
                v |= (sum / (hi - lo)) << (8 * c);
            }
            mid[y * tw + i] = v;
        }
    // This pass reads the rounded results of the first one. Averaging the source block in one go,
    // or rows before columns, could round differently and no longer match.
    for (int j = 0; j < th; ++j)
        for (int i = 0; i < tw; ++i) {
            if (th > ah) {
                out[j * tw + i] = mid[(j * ah / th) * tw + i];
                continue;
            }
            const int lo = j * ah / th, hi = (j + 1) * ah / th;
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (int k = lo; k < hi; ++k) sum += byte(mid[k * tw + i], c);
                v |= (sum / (hi - lo)) << (8 * c);
            }
            out[j * tw + i] = v;
        }
    return out;
}

TEST(StretchTest, RandomPicturesMatchTheTwoPassesByHand) {
    // The fixed seed gives the same picture in each run, so a mismatch can be repeated.
    std::mt19937 rng(7);
    SurfacePtr src = MakeSurface(97, 61, [&](int, int) { return static_cast<uint32_t>(rng()); });
    // The area below is 94 x 59, so the sizes mix shrinking and enlarging in both directions: 97 x
    // 30 repeats columns but averages rows, 40 x 61 does the reverse, 23 x 59 keeps the height,
    // and 1 x 1 averages everything.
    const int sizes[][2] = {{11, 7}, {96, 60}, {97, 30}, {40, 61}, {150, 100}, {1, 1}, {200, 13}, {23, 59}, {5, 3}};
    const RECT area{3, 2, 97, 61};
    // The SIMD level is a setting outside the surfaces, so it is remembered here and put back
    // after the loops.
    const BlitSimd saved = GetBlitSimd();
    // Runs through the levels up to the best one offered here; all must match the same reference
    // to the last bit.
    for (int level = 0; level <= static_cast<int>(BestBlitSimd()); ++level)
        for (const auto& size : sizes) {
            SetBlitSimd(static_cast<BlitSimd>(level));
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " simd " << level);
            SurfacePtr dst = MakeSurface(size[0], size[1]);
            const RECT target{0, 0, size[0], size[1]};
            dst->Stretch(&target, src.get(), &area);
            const std::vector<uint32_t> want = StretchByHand(*src, area, size[0], size[1]);
            for (int y = 0; y < size[1]; ++y)
                for (int x = 0; x < size[0]; ++x) ASSERT_EQ(Px(*dst, x, y), want[y * size[0] + x]) << x << "," << y;
        }
    SetBlitSimd(saved);
}

TEST(StretchTest, AreasAreClipped) {
    SurfacePtr src = MakeSurface(2, 2, [](int x, int y) { return static_cast<uint32_t>(0x10 * (x + 1) + y); });
    SurfacePtr dst = MakeSurface(4, 4);
    // The source area is cut to the source; the target is clipped by the copy.
    const RECT area{-5, 0, 2, 1};
    const RECT target{2, 3, 6, 5};
    // The area is cut to {0, 0, 2, 1} and scaled to the full target width of 4, giving 0x10, 0x10,
    // 0x20, 0x20; then the target's edge cuts off the last two. Scaling to the two visible columns
    // instead would put 0x20 at (3, 3).
    dst->Stretch(&target, src.get(), &area);
    EXPECT_EQ(Px(*dst, 2, 3), 0x10u);
    EXPECT_EQ(Px(*dst, 3, 3), 0x10u);
    EXPECT_EQ(dst->GetUpdateRect(), (RECT{2, 3, 4, 4}));
    const RECT outside{5, 5, 9, 9};
    // Neither an area outside the source nor a target of width 0 may draw, so the update rectangle
    // stays as the first call left it.
    dst->Stretch(&target, src.get(), &outside);
    dst->Stretch(&(const RECT&)RECT{0, 0, 0, 4}, src.get(), nullptr);
    EXPECT_EQ(dst->GetUpdateRect(), (RECT{2, 3, 4, 4}));
}

// A surface that says when it is destroyed.
struct Watched : DxSurface32 {
    explicit Watched(bool* gone) : gone_(gone) {}
    // Runs when the last Release destroys the surface. The flag belongs to the test and has to
    // outlive the object.
    ~Watched() override { *gone_ = true; }
    bool* gone_;
};

TEST(SurfaceTest, ReferenceCountsAndClones) {
    bool gone = false;
    // Held by a plain pointer because the test balances the references itself: one from creation,
    // one from Clone(0) and one from AddRef, against three calls of Release.
    auto* s = new Watched(&gone);
    ASSERT_EQ(s->Create(3, 2), 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint32_t v = 0x80000000u | static_cast<uint32_t>(x + 10 * y);
            std::memcpy(s->GetPixelAddress(x, y), &v, 4);
        }
    EXPECT_EQ(s->GetRefCount(), 1u);
    // Mode 0 makes no new surface: it returns the same object with one more reference, which the
    // caller has to release.
    EXPECT_EQ(s->Clone(0, nullptr), s);
    EXPECT_EQ(s->GetRefCount(), 2u);

    // Mode 1 gives a surface of the same size with its pixels at 0 and does not copy the picture.
    SurfacePtr black(s->Clone(1, nullptr));
    ASSERT_TRUE(black);
    EXPECT_EQ(black->GetWidth(), 3);
    EXPECT_EQ(black->GetRowCount(), 2);
    EXPECT_EQ(Px(*black, 2, 1), 0u);

    SurfacePtr whole(s->Clone(2, nullptr));
    ASSERT_TRUE(whole);
    EXPECT_EQ(Px(*whole, 2, 1), 0x80000000u | 12);
    const RECT part{1, 1, 3, 2};
    SurfacePtr piece(s->Clone(2, &part));
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->GetWidth(), 2);
    EXPECT_EQ(piece->GetRowCount(), 1);
    // The piece starts at (1, 1) of the original, whose value is 1 + 10 * 1 = 11.
    EXPECT_EQ(Px(*piece, 0, 0), 0x80000000u | 11);
    EXPECT_EQ(s->Clone(3, nullptr), nullptr);
    const RECT none{1, 1, 1, 2};
    EXPECT_EQ(s->Clone(2, &none), nullptr);

    // Reaching 3 here also shows that modes 1 and 2, and the refused calls, took no reference on
    // the original.
    EXPECT_EQ(s->AddRef(), 3u);
    EXPECT_EQ(s->Release(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_FALSE(gone);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_TRUE(gone);
}

TEST(SurfaceTest, UpdateRectangleStaysInsideTheClip) {
    SurfacePtr s = MakeSurface(10, 10);
    s->AddUpdateRect(&(const RECT&)RECT{2, 2, 4, 4});
    s->AddUpdateRect(&(const RECT&)RECT{6, 1, 7, 3});
    // The two areas don't touch; the result is the smallest rectangle around both, gaps included.
    EXPECT_EQ(s->GetUpdateRect(), (RECT{2, 1, 7, 4}));
    s->AddUpdateRect(&(const RECT&)RECT{5, 5, 5, 9});  // empty adds nothing
    EXPECT_EQ(s->GetUpdateRect(), (RECT{2, 1, 7, 4}));
    s->AddUpdateRect(&(const RECT&)RECT{-5, 0, 3, 20});
    // The added rectangle is first cut to {0, 0, 3, 10}, then joined with the old one.
    EXPECT_EQ(s->GetUpdateRect(), (RECT{0, 0, 7, 10}));
    s->SetClipRect({1, 1, 5, 5});
    s->AddUpdateRect(&(const RECT&)RECT{0, 0, 1, 1});
    // The added pixel lies outside the new clip, yet the rectangle shrinks from {0, 0, 7, 10}: by
    // now the old part has been cut to the clip too.
    EXPECT_EQ(s->GetUpdateRect(), (RECT{1, 1, 5, 5}));
    s->AddUpdateRect(nullptr);
    // Null stands for the whole surface and is not cut to the clip, which is still {1, 1, 5, 5}.
    EXPECT_EQ(s->GetUpdateRect(), (RECT{0, 0, 10, 10}));
}

TEST(SurfaceTest, CreateSurfaceMakesOnly32Bits) {
    // Has to exist before the first CreateSurface call so that the assertion is recorded and can
    // be checked.
    AssertionCapture asserts;
    EXPECT_EQ(CreateSurface(16), nullptr);
    ASSERT_EQ(asserts.count(), 1u);
    EXPECT_EQ(asserts.reports()[0].expression, u"bpp != 16");
    EXPECT_EQ(asserts.reports()[0].source, u"dxdraw/dxsurface");
    EXPECT_EQ(asserts.reports()[0].line, 1301);
    // Any caller has to check for null: 24 bits are refused as 16 are, but without an assertion,
    // so the count stays at 1.
    EXPECT_EQ(CreateSurface(24), nullptr);
    EXPECT_EQ(asserts.count(), 1u);
    SurfacePtr s(CreateSurface(32));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetRefCount(), 1u);
    // A new surface has one reference but no pixels until Create, which also sets the clip to the
    // full size and leaves the update rectangle empty.
    EXPECT_FALSE(s->HasPixels());
    ASSERT_EQ(s->Create(5, 3), 1);
    EXPECT_EQ(s->GetClipRect(), (RECT{0, 0, 5, 3}));
    EXPECT_EQ(s->GetUpdateRect(), RECT{});
}

TEST(LibraryTest, MmxSwitch) {
    // Just an address to recognise: the library is expected to hand back the same pointer.
    int instance = 0;
    InitLibrary(&instance);
    EXPECT_EQ(GetLibraryInstance(), &instance);
    InitBlitter();
#if defined(__x86_64__)
    // x86-64 processors always have MMX, so detection must succeed there; on others the checks
    // below compare with whatever was found.
    EXPECT_TRUE(IsMmxPresent());
#endif
    EXPECT_EQ(IsMmxInUse(), IsMmxPresent());
    EnableMMX(0);
    EXPECT_FALSE(IsMmxInUse());
    EnableMMX(1);
    // Switching on has an effect only where the processor has MMX, hence the comparison with
    // IsMmxPresent() and not with true.
    EXPECT_EQ(IsMmxInUse(), IsMmxPresent());
    // Leaves the plain kernels selected, the same state in which MmxScope ends.
    EnableMMX(0);
}

}  // namespace
}  // namespace nesu::DxDraw
