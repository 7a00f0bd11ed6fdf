// The glyph renderer and text layout over a fake font source, where every
// glyph and advance is known exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dxdraw/image/draw_context.h"
#include "dxdraw/image/image.h"
#include "dxdraw/text/font.h"
#include "dxdraw/text/text_context.h"
#include "lib/debug.h"
#include "lib/exception.h"
#include "tests/dxdraw/surface_fixtures.h"
#include "tests/support/fake_font_source.h"

namespace nesu::DxDraw {
namespace {

using test::BlockGlyph;
using test::MakeSurface;
using test::Px;
using test::SurfacePtr;

// Deleter that gives back one reference through Release instead of calling delete, because a
// DxFont counts its references. The null check lets the deleter be called directly with an empty
// pointer too.
struct FontReleaser {
    void operator()(DxFont* f) const {
        if (f) f->Release();
    }
};
using FontPtr = std::unique_ptr<DxFont, FontReleaser>;

// The FontPtr takes over the reference that a new DxFont starts with, so Release must not be
// called on the raw pointer while the FontPtr still holds it. Create opens the faces, so the fake
// font source has to be in place first; the fixtures see to that.
FontPtr MakeFont(int height) {
    FontPtr f(new DxFont());
    f->Create(u"Fake", height);
    return f;
}

// The top byte of a pixel is its transparency: 0 is opaque and 255 invisible. This is invisible
// black, so ink shows up as a lower top byte.
constexpr uint32_t kInvisible = 0xFF000000;

class TextTest : public ::testing::Test {
protected:
    // A member rather than a local of each test, so it exists before the test body makes its first
    // font and outlives the fonts made there.
    test::FakeFontScope fake;
};

// ---- measuring ----

TEST_F(TextTest, FixedRuleGivesHalfWidthToLatinAndHalfWidthKatakana) {
    // At height 24 a half-width cell is 24 / 2 = 12. The cases sit on both sides of each limit:
    // 0xFF and 0x100, 0xFF60 and 0xFF61, 0xFF9F and 0xFFA0. The last case, a code point above
    // 0xFFFF, must come out as one full cell and not as two.
    FontPtr font = MakeFont(24);
    TextContext t;
    t.font = font.get();
    // Begin takes a null surface when the record only measures.
    ASSERT_TRUE(t.Begin(nullptr));
    struct Case {
        uint32_t c;
        int cx;
    } cases[] = {
        {u'A', 12},   {0xFF, 12},   {0x100, 24},  {u'あ', 24},  {0xFF60, 24},  {0xFF61, 12},
        {0xFF76, 12}, {0xFF9F, 12}, {0xFFA0, 24}, {0xFFE5, 24}, {0x20B9F, 24},
    };
    for (const Case& k : cases) {
        SIZE out{};
        // The size comes back twice, as the return value and through the out pointer, and the two
        // must agree. Later tests pass null for the pointer and use the return value alone.
        EXPECT_EQ(t.MeasureChar(&out, nullptr, k.c), (SIZE{k.cx, 24})) << std::hex << k.c;
        EXPECT_EQ(out, (SIZE{k.cx, 24}));
    }
    t.End();
    EXPECT_EQ(fake.fonts.advances, 0) << "the fixed rule asks the font nothing";
}

TEST_F(TextTest, ProportionalWidthsComeFromTheFontAndTheLargeOneIsQuartered) {
    // Only the Latin letter gets an advance that differs from the height, and the + 1 keeps it
    // apart from the half width: at height 16 the fixed rule would give 8, the font gives 6.
    fake.fonts.advance = [](uint32_t c, int32_t h) { return c == u'A' ? h / 3 + 1 : h; };
    FontPtr font = MakeFont(16);
    TextContext t;
    t.font = font.get();
    t.flags = TEXT_PROPORTIONAL;
    ASSERT_TRUE(t.Begin(nullptr));
    EXPECT_EQ(t.MeasureChar(nullptr, nullptr, u'A'), (SIZE{6, 16}));  // 16 / 3 + 1
    t.End();
    // The flags are changed between End and the next Begin, since Begin settles which face the
    // record works with.
    t.flags = TEXT_PROPORTIONAL | TEXT_ANTIALIAS;
    ASSERT_TRUE(t.Begin(nullptr));
    // The large font's advance 64 / 3 + 1 = 22, divided by 4 and truncated.
    EXPECT_EQ(t.MeasureChar(nullptr, nullptr, u'A'), (SIZE{5, 16}));
    t.End();
}

TEST_F(TextTest, MeasuringWithAnExplicitContextNeedsNoBegin) {
    fake.fonts.advance = [](uint32_t, int32_t h) { return h - 3; };
    FontPtr font = MakeFont(16);
    TextContext t;
    t.font = font.get();
    t.flags = TEXT_PROPORTIONAL;
    DxImage canvas(8);
    ASSERT_TRUE(canvas.Create(4, 4));
    DrawContext* dc = canvas.GetDC();
    // Collects the assertion reports raised while it lives, so that the test can count them and
    // read their expressions.
    AssertionCapture asserts;
    // No font selected: the record's own font measures.
    EXPECT_EQ(t.MeasureChar(nullptr, dc, u'あ').cx, 13);
    dc->SelectFont(font->GetLargeFont());
    // The large face is 4 x 16 = 64 high, so its advance is 64 - 3 = 61. It is not divided by 4
    // here, because the division goes with TEXT_ANTIALIAS, which this record lacks.
    EXPECT_EQ(t.MeasureChar(nullptr, dc, u'あ').cx, 61);
    EXPECT_EQ(asserts.count(), 0u);
    canvas.ReleaseDC();

    // With neither a context nor a Begin there is nothing to measure with. The call must raise
    // exactly one report; its result is left unchecked.
    t.MeasureChar(nullptr, nullptr, u'あ');
    ASSERT_EQ(asserts.count(), 1u);
    EXPECT_EQ(asserts.reports()[0].expression, u"hdc!=NULL || m_BeginCount!=0");
}

// Each character adds its own width plus extraX, the last one included: "AB" is (8 + 2) + (8 + 2)
// = 20. A surrogate pair is one character with one full cell and one extra advance, so the third
// string gives 28.
TEST_F(TextTest, MeasureStringAddsTheExtraAdvanceOncePerCodePoint) {
    FontPtr font = MakeFont(16);
    TextContext t;
    t.font = font.get();
    t.extraX = 2;
    ASSERT_TRUE(t.Begin(nullptr));
    EXPECT_EQ(t.MeasureString(nullptr, u""), 0);
    EXPECT_EQ(t.MeasureString(nullptr, u"AB"), 20);
    EXPECT_EQ(t.MeasureString(nullptr, u"A\U00020B9F"), 8 + 2 + 16 + 2);
    // The explicit length stops the sum before the C, so the result equals that of "AB".
    EXPECT_EQ(t.MeasureString(nullptr, u"ABC", 2), 20);
    t.End();
}

// ---- the blends ----

// One 1 x 1 cell drawn over a pixel, with a glyph that gives the wanted
// coverage: a level for the normal font, a 4 x 4 block for the large one.
struct BlendCase {
    const char* name;
    // Selects the face given to Begin and with it the blend: the normal one reads one level for a
    // pixel, the large one adds up sixteen.
    bool large;
    std::vector<uint8_t> block;  // the levels of the pixel's block, row by row
    uint32_t before;             // 0xTTRRGGBB
    uint32_t after;
};

TEST_F(TextTest, BlendsFollowTheCoverageAndTransparencyRules) {
    // A COLORREF keeps red in its low byte while a surface pixel keeps blue there, so the two ends
    // swap on the way: a pixel fully taken over reads 302010.
    const COLORREF color = 0x00102030;  // R 0x30, G 0x20, B 0x10
    // Level 15 counts as coverage 15 x 16 = 240. Over an invisible pixel the transparency becomes
    // 255 - 240 = 15 (0x0F), and red becomes (200 x 15 + 48 x 240) / 255 = 56 (0x38). The large
    // blend weighs the colour by coverage plus old transparency, up to 255: coverage 120 over
    // transparency 100 gives weight 220 and red (200 x 35 + 48 x 220) / 255 = 68 (0x44).
    const BlendCase cases[] = {
        {"normal, level 15 over an invisible pixel", false, {15}, 0xFFC89664, 0x0F382614},
        {"normal, level 15 over an opaque pixel", false, {15}, 0x00C89664, 0x00382614},
        {"normal, level 0 leaves the pixel", false, {0}, 0x7BC89664, 0x7BC89664},
        {"large, coverage 16 over an invisible pixel takes the colour", true, std::vector<uint8_t>(16, 1), 0xFFC89664,
         0xEF302010},
        {"large, full coverage over an opaque pixel", true, std::vector<uint8_t>(16, 15), 0x00C89664, 0x00382614},
        {"large, coverage 120 over transparency 100",
         true,
         {15, 15, 15, 15, 15, 15, 15, 15, 0, 0, 0, 0, 0, 0, 0, 0},
         0x64C89664,
         0x3544301B},
        {"large, coverage 0 leaves the pixel", true, std::vector<uint8_t>(16, 0), 0x64C89664, 0x64C89664},
    };
    for (const BlendCase& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<uint8_t> block = k.block;
        // The font is one pixel high, so a request for height 4 comes from the large face and gets
        // a 4 x 4 block; the normal face gets a single level.
        fake.fonts.glyph = [block](uint32_t, int32_t h, int32_t advance) {
            platform::GlyphBitmap g = BlockGlyph(advance, 0, 0, h == 4 ? 4 : 1, h == 4 ? 4 : 1);
            g.levels = block;
            return g;
        };
        // The cases draw the same character in the same face and height. Without this the cache
        // would hand a later case the glyph of an earlier one.
        fake.cache.Clear();
        FontPtr font = MakeFont(1);
        SurfacePtr s = MakeSurface(1, 1, [&](int, int) { return k.before; });
        GLYPHSTATE state;
        // The last argument picks the face: 0 the normal one, 1 the four times larger one.
        ASSERT_TRUE(font->Begin(&state, s.get(), k.large ? 1 : 0));
        RECT drawn;
        font->DrawGlyph(&state, 0, 0, u'あ', color, SIZE{1, 1}, &drawn);
        font->End(&state);
        EXPECT_EQ(Px(*s, 0, 0), k.after) << std::hex << Px(*s, 0, 0);
        // The rectangle is that of the cell and not of the ink: it is 1 x 1 even in the cases
        // where the coverage is 0 and the pixel stays as it was.
        EXPECT_EQ(drawn, (RECT{0, 0, 1, 1}));
    }
}

// Wide cells over varied pixels: every pixel, whatever its place in a row,
// follows the rules of the blend table above.
TEST_F(TextTest, EveryPixelOfAWideCellFollowsTheBlendRules) {
    // A small generator with a fixed seed, so that a failing pixel fails again on the next run.
    // The low bits are dropped because they repeat with short periods.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // One table serves both faces. The large one uses all 76 x 28 levels, the normal one the 19 x
    // 7 in the upper left corner, hence the row step of 76 in both readings.
    std::vector<uint8_t> levels(4 * 19 * 4 * 7);
    // About a fifth of the levels is forced to 0, so that pixels without coverage, which must stay
    // as they are, turn up between covered ones.
    for (uint8_t& v : levels) v = next() % 5 == 0 ? 0 : static_cast<uint8_t>(next() % 16);
    fake.fonts.glyph = [&levels](uint32_t, int32_t h, int32_t advance) {
        const int w = h == 28 ? 4 * 19 : 19;
        platform::GlyphBitmap g = BlockGlyph(advance, 0, 0, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                g.levels[static_cast<size_t>(y * w + x)] = levels[static_cast<size_t>(y * 76 + x)];
        return g;
    };
    const COLORREF color = 0x00A05010;
    for (bool large : {false, true}) {
        SCOPED_TRACE(large);
        FontPtr font = MakeFont(7);  // glyph image 40 x 28 (10 x 7 blocks)
        SurfacePtr s = MakeSurface(21, 9, [&](int, int) { return next(); });
        // A copy of the surface from before the drawing, needed because the expected value of each
        // pixel depends on what it held.
        SurfacePtr before = MakeSurface(21, 9, [&](int x, int y) { return Px(*s, x, y); });
        GLYPHSTATE state;
        ASSERT_TRUE(font->Begin(&state, s.get(), large ? 1 : 0));
        // The large cell is as wide as the glyph image allows, 40 / 4 = 10 pixels. The normal face
        // takes one column for each pixel, so its 19 fit into the 40.
        const int cw = large ? 10 : 19;
        // Drawn at (1, 1), so that a border of untouched pixels lies around the cell and any write
        // outside it is caught. The last argument may be null when the drawn rectangle is not
        // wanted.
        font->DrawGlyph(&state, 1, 1, u'あ', color, SIZE{cw, 7}, nullptr);
        font->End(&state);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 21; ++x) {
                const uint32_t d = Px(*before, x, y);
                uint32_t a = 0;
                if (x >= 1 && x < 1 + cw && y >= 1 && y < 8) {
                    const int gx = x - 1, gy = y - 1;
                    if (large) {
                        // Sixteen levels of at most 15 add up to at most 240, the same top value
                        // that the normal face reaches with 15 x 16.
                        for (int by = 0; by < 4; ++by)
                            for (int bx = 0; bx < 4; ++bx)
                                a += levels[static_cast<size_t>((4 * gy + by) * 76 + 4 * gx + bx)];
                    } else {
                        a = levels[static_cast<size_t>(gy * 76 + gx)] * 16u;
                    }
                }
                // Zero coverage must return the pixel bit for bit, so the formula is applied only
                // to other values.
                uint32_t want = d;
                if (a != 0) {
                    const uint32_t t = d >> 24;
                    // The large blend adds the old transparency to the colour weight, so over an
                    // invisible pixel the weight is 255 and nothing of the hidden colour shows
                    // through. The normal blend weighs by coverage alone.
                    const uint32_t w = large ? std::min(255u, t + a) : a;
                    // Blue, green, red: the order of the pixel's bytes from the lowest up, so that
                    // index k goes with the shift 8 * k below.
                    const uint32_t c[3] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};
                    // The opacities are combined first and then turned back into a transparency.
                    // The rounding down happens inside the subtraction: for t = 100 and a = 120 it
                    // is 255 - 51525 / 255 = 255 - 202 = 53.
                    want = (255 - ((255 - t) * (255 - a) + 255 * a) / 255) << 24;
                    for (int k = 0; k < 3; ++k)
                        want |= ((((d >> (8 * k)) & 0xFF) * (255 - w) + c[k] * w) / 255) << (8 * k);
                }
                ASSERT_EQ(Px(*s, x, y), want) << x << "," << y << std::hex << " from " << d;
            }
    }
}

TEST_F(TextTest, EachPixelOfTheLargeBlendSumsItsOwnFourByFourBlock) {
    // Level (x, y) = x + 8 (y / 4): the blocks of the four target pixels
    // sum to 24, 88, 152 and 216.
    fake.fonts.glyph = [](uint32_t, int32_t h, int32_t advance) {
        // The large face of a font of height 2 is 8 high, so the glyph is 8 x 8: two blocks across
        // and two down, with levels from 0 to 15.
        platform::GlyphBitmap g = BlockGlyph(advance, 0, 0, 8, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 8; ++x)
                g.levels[static_cast<size_t>(y * 8 + x)] = static_cast<uint8_t>(x + 8 * (y / 4));
        return g;
    };
    FontPtr font = MakeFont(2);
    SurfacePtr s = MakeSurface(4, 3, [](int, int) { return kInvisible; });
    GLYPHSTATE state;
    ASSERT_TRUE(font->Begin(&state, s.get(), 1));
    font->DrawGlyph(&state, 1, 1, u'あ', 0, SIZE{2, 2}, nullptr);
    font->End(&state);
    // Over an invisible pixel the transparency becomes 255 - coverage.
    EXPECT_EQ(Px(*s, 1, 1) >> 24, 255u - 24);
    EXPECT_EQ(Px(*s, 2, 1) >> 24, 255u - 88);
    EXPECT_EQ(Px(*s, 1, 2) >> 24, 255u - 152);
    EXPECT_EQ(Px(*s, 2, 2) >> 24, 255u - 216);
    // One pixel diagonally before the cell and one just right of it, to show that the four blocks
    // stay within their own pixels.
    EXPECT_EQ(Px(*s, 0, 0), kInvisible);
    EXPECT_EQ(Px(*s, 3, 1), kInvisible);
}

TEST_F(TextTest, ALargeCellNeverReadsPastTheGlyphImage) {
    FontPtr font = MakeFont(8);  // glyph image 48 x 32: 12 x 8 cells of the target
    SurfacePtr s = MakeSurface(64, 32, [](int, int) { return kInvisible; });
    GLYPHSTATE state;
    ASSERT_TRUE(font->Begin(&state, s.get(), 1));
    RECT drawn;
    font->DrawGlyph(&state, 2, 3, u'あ', 0xFFFFFF, SIZE{40, 20}, &drawn);
    font->End(&state);
    // The cell asks for 40 x 20 from (2, 3), but the image holds only 12 x 8, so the drawing ends
    // at 2 + 12 = 14 and 3 + 8 = 11. The rectangle reported is the cut one.
    EXPECT_EQ(drawn, (RECT{2, 3, 14, 11}));
    EXPECT_EQ(Px(*s, 14, 3), kInvisible);
}

TEST_F(TextTest, AFlagChangedAfterBeginNeverReadsPastTheGlyphImage) {
    // Begun anti-aliased, then measured without the flag: the large face's
    // full advance (4 x 8) becomes the cell, four times too wide.
    fake.fonts.glyph = [](uint32_t, int32_t, int32_t advance) { return BlockGlyph(advance, 0, 0, 200, 200); };
    FontPtr font = MakeFont(8);
    SurfacePtr s = MakeSurface(80, 40, [](int, int) { return kInvisible; });
    TextContext t;
    t.font = font.get();
    t.box = {0, 0, 80, 40};
    t.flags = TEXT_PROPORTIONAL | TEXT_ANTIALIAS;
    ASSERT_TRUE(t.Begin(s.get()));
    // Begin has already chosen the large face, but MeasureChar reads the flags anew and no longer
    // divides the advance by 4: the cell becomes 32 wide instead of 8.
    t.flags = TEXT_PROPORTIONAL;
    EXPECT_EQ(s->PutChar(&t, u'あ'), 1);
    t.End();
    // The pen moves by the measured 32, although only 12 columns are drawn.
    EXPECT_EQ(t.cursorX, 32);
    EXPECT_NE(Px(*s, 11, 0), kInvisible);
    EXPECT_EQ(Px(*s, 12, 0), kInvisible) << "only the 12 columns the glyph image holds are drawn";
}

// ---- copies: shadow, outline, bold ----

// A glyph of one pixel at the pen: level 15 for あ, level 1 for い. Over
// an invisible pixel, each blend of い lowers the transparency along a
// fixed sequence, so the count of blends at a pixel can be read back.
platform::GlyphBitmap OnePixel(uint32_t c, int32_t, int32_t advance) {
    return BlockGlyph(advance, 0, 0, 1, 1, c == u'い' ? 1 : 15);
}

// Adds up, over the whole surface, how often each pixel was blended with level 1. The surface must
// start out invisible and all ink must come from that level, or the transparencies do not lie on
// the sequence.
int CountBlends(const DxSurface& s) {
    std::vector<uint32_t> sequence{255};
    while (sequence.size() < 64) {
        const uint32_t t = sequence.back();
        // The normal blend rule with coverage 16, integer division included, so that it steps
        // exactly as the renderer does: 255, 239, 225, 211 and so on.
        sequence.push_back(255 - ((255 - t) * (255 - 16) + 255 * 16) / 255);
    }
    int total = 0;
    for (int y = 0; y < s.GetRowCount(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x) {
            const uint32_t t = Px(s, x, y) >> 24;
            // The place in the sequence is the number of blends, 0 for an untouched pixel. A
            // transparency that is not on the sequence counts as 64, which upsets the total
            // instead of passing unseen.
            size_t k = 0;
            while (k < sequence.size() && sequence[k] != t) ++k;
            total += static_cast<int>(k);
        }
    return total;
}

struct CopyCase {
    uint32_t flags;
    int blends;
    // The area the surface must report as changed: the 4 x 4 cell at (4, 4), widened to take in
    // every copy. A shadow, for example, adds one column and one row.
    RECT update;
    std::vector<std::pair<POINT, uint32_t>> pixels;  // over opaque black, あ
};

TEST_F(TextTest, CopiesAreDrawnInOrderAtTheirOffsets) {
    fake.fonts.glyph = OnePixel;
    // Level 15 over opaque black leaves 255 x 240 / 255 = 240 of a full colour, hence F0 and not
    // FF.
    constexpr uint32_t kRed = 0x00F00000, kBlue = 0x000000F0, kGreen = 0x0000F000;
    // An outline alone is 8 copies around the pen, and the text makes 9. Bold text has 2 copies
    // and its outline 11, together 13. The pixels show the order: 0x00F00E00 at (5, 4) is red
    // drawn over green. With everything on there are 25 blends; leaving out the text itself takes
    // away its 2 copies and gives 23.
    const CopyCase cases[] = {
        {0, 1, {4, 4, 8, 8}, {{{4, 4}, kRed}, {{5, 4}, 0}}},
        {TEXT_BOLD, 2, {4, 4, 9, 8}, {{{4, 4}, kRed}, {{5, 4}, kRed}}},
        {TEXT_SHADOW, 2, {4, 4, 9, 9}, {{{4, 4}, kRed}, {{5, 5}, kBlue}}},
        {TEXT_SHADOW | TEXT_BOLD, 4, {4, 4, 10, 9}, {{{5, 4}, kRed}, {{5, 5}, kBlue}, {{6, 5}, kBlue}}},
        {TEXT_OUTLINE, 9, {3, 3, 9, 9}, {{{3, 3}, kGreen}, {{5, 5}, kGreen}, {{4, 4}, kRed}}},
        {TEXT_OUTLINEONLY, 8, {3, 3, 9, 9}, {{{3, 5}, kGreen}, {{4, 4}, 0}}},
        {TEXT_OUTLINE | TEXT_BOLD, 13, {3, 3, 10, 9}, {{{6, 5}, kGreen}, {{5, 4}, 0x00F00E00}, {{4, 4}, kRed}}},
        // The outline goes over the shadow: green over blue leaves 14 of it.
        {TEXT_SHADOW | TEXT_OUTLINE, 18, {3, 3, 10, 10}, {{{5, 5}, 0x0000F00E}, {{6, 6}, kBlue}, {{4, 4}, 0x00F0000E}}},
        {TEXT_BOLD | TEXT_SHADOW | TEXT_OUTLINE,
         25,
         {3, 3, 11, 10},
         {{{7, 6}, kBlue}, {{6, 3}, kGreen}, {{5, 4}, 0x00F00E00}, {{4, 4}, 0x00F0000E}}},
        {TEXT_BOLD | TEXT_SHADOW | TEXT_OUTLINEONLY, 23, {3, 3, 11, 10}, {{{4, 4}, kBlue}, {{5, 4}, 0x0000F00E}}},
    };
    for (const CopyCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << k.flags);
        FontPtr font = MakeFont(4);
        TextContext t;
        t.font = font.get();
        t.box = {4, 4, 16, 16};
        t.flags = k.flags;
        // COLORREF values again, with red in the low byte: the text is red, the shadow blue and
        // the outline green.
        t.textColor = 0x0000FF;
        t.shadowColor = 0xFF0000;
        t.outlineColor = 0x00FF00;

        SurfacePtr counted = MakeSurface(16, 16, [](int, int) { return kInvisible; });
        EXPECT_EQ(counted->PutChar(&t, u'い'), 1);
        EXPECT_EQ(CountBlends(*counted), k.blends);

        // The counting pass has already moved the pen by one cell; it has to return to the corner
        // for the second pass to hit the listed pixels.
        t.cursorX = 0;
        SurfacePtr s = MakeSurface(16, 16);
        // Emptied first, so that the rectangle read afterwards comes from this one character.
        s->SetUpdateRect(RECT{});
        EXPECT_EQ(s->PutChar(&t, u'あ'), 1);
        EXPECT_EQ(s->GetUpdateRect(), k.update);
        for (const auto& [at, value] : k.pixels) EXPECT_EQ(Px(*s, at.x, at.y), value) << at.x << "," << at.y;
        // Bold, shadow and outline widen the drawn area but not the advance, so the pen moves by 4
        // in each case.
        EXPECT_EQ(t.cursorX, 4);
        // The record was not begun by the test. PutChar begins and ends it by itself and must
        // leave no count behind.
        EXPECT_EQ(font->GetBeginCount(), 0u);
    }
}

// ---- layout ----

struct Recorder {
    // Event code and character, in the order of the calls.
    std::vector<std::pair<int, uint32_t>> events;
    int answer_before = 0;
    int answer_full = 0;
};
// The callback receives no pointer of the test's own, so the recorder is reached through this
// global. LayoutTest sets it before a character is drawn and clears it when the test ends.
Recorder* g_recorder = nullptr;

int Record(TextContext*, DxSurface*, int event, uint32_t c) {
    g_recorder->events.emplace_back(event, c);
    if (event == TEXTEVENT_BEFORE) return g_recorder->answer_before;
    if (event == TEXTEVENT_BOXFULL) return g_recorder->answer_full;
    // Only the answers to the two events above matter. Giving the others a value that is not 0
    // shows that it changes nothing.
    return 7;  // ignored
}

class LayoutTest : public TextTest {
protected:
    LayoutTest() {
        fake.fonts.glyph = OnePixel;
        g_recorder = &recorder;
        // The fake glyph is already set, and the font is declared after the recorder and before
        // the record. Destruction runs the other way round: the record goes first, then the font,
        // and the fake of the base class last.
        font = MakeFont(4);
        t.font = font.get();
        t.callback = Record;
    }
    ~LayoutTest() override { g_recorder = nullptr; }
    using Events = std::vector<std::pair<int, uint32_t>>;

    Recorder recorder;
    FontPtr font;
    TextContext t;
};

// The pen is at 8 and the cell 4 wide, so it would end at 12 in a box of 10. The wrap puts the pen
// at 0 and one line down, and the character lands at the box corner plus (0, 4), which is (2, 6).
// The wrap is reported between the opening event and the one after drawing.
TEST_F(LayoutTest, ACharacterThatDoesNotFitWrapsBeforeItIsDrawn) {
    SurfacePtr s = MakeSurface(16, 16);
    t.box = {2, 2, 12, 16};  // 10 wide
    t.cursorX = 8;
    EXPECT_EQ(s->PutChar(&t, u'あ'), 1);
    EXPECT_EQ(Px(*s, 10, 2), 0u);
    EXPECT_EQ(Px(*s, 2, 6), 0x00F0F0F0u);
    EXPECT_EQ(t.cursorX, 4);
    EXPECT_EQ(t.cursorY, 4);
    EXPECT_EQ(recorder.events, (Events{{0, u'あ'}, {2, u'あ'}, {1, u'あ'}}));
}

TEST_F(LayoutTest, ALineFeedAtTheEndOfAFullLineLeavesAnEmptyLine) {
    SurfacePtr s = MakeSurface(16, 16);
    t.box = {0, 0, 12, 16};
    t.extraY = 1;
    for (int i = 0; i < 3; ++i) s->PutChar(&t, u'あ');
    // Filling the line exactly does not wrap it. The pen waits at the edge until the next
    // character arrives, and here that is the line feed.
    ASSERT_EQ(t.cursorX, 12);
    recorder.events.clear();
    EXPECT_EQ(s->PutChar(&t, u'\n'), 1);
    EXPECT_EQ(t.cursorX, 0);
    // The wrap steps the line height with the spacing, the feed the font height.
    EXPECT_EQ(t.cursorY, 5 + 4);
    EXPECT_EQ(recorder.events, (Events{{0, 10}, {2, 10}, {3, 10}}));
}

// An answer of 1 counts as handled: PutChar still returns 1, but the pen, the pixels and the
// update rectangle stay, no second event follows and the counts are even.
TEST_F(LayoutTest, AnswerOneToTheFirstEventDrawsNothing) {
    SurfacePtr s = MakeSurface(16, 16);
    s->SetUpdateRect(RECT{});
    t.box = {0, 0, 16, 16};
    t.cursorX = 3;
    recorder.answer_before = 1;
    EXPECT_EQ(s->PutChar(&t, u'あ'), 1);
    EXPECT_EQ(Px(*s, 3, 0), 0u);
    EXPECT_EQ(t.cursorX, 3);
    EXPECT_EQ(s->GetUpdateRect(), RECT{});
    EXPECT_EQ(recorder.events, (Events{{0, u'あ'}}));
    EXPECT_EQ(font->GetBeginCount(), 0u);
}

// All four bytes vary with the position, so a scroll that moved only the colour, or moved it to
// the wrong place, would be noticed. The top byte simply wraps past 255, as unsigned shifts do.
uint32_t Pattern(int x, int y) {
    return static_cast<uint32_t>(x * 7 + y * 31) << 24 | static_cast<uint32_t>(x << 16 | y << 8 | (x ^ y));
}

TEST_F(LayoutTest, AFullBoxScrollsAllFourBytesUpAndClearsTheStrip) {
    SurfacePtr s = MakeSurface(8, 12, Pattern);
    t.box = {0, 0, 8, 12};
    // The pen is below the last line of the box: 12 + 4 is more than 12, so one line of 4 has to
    // be scrolled away before drawing.
    t.cursorY = 12;
    s->SetUpdateRect(RECT{});
    EXPECT_EQ(s->PutChar(&t, u'\u3000'), 1);  // the ideographic space: a glyph of one pixel at the pen
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(Px(*s, x, y), Pattern(x, y + 4)) << x << "," << y;
    // Column 0 is left out because the glyph puts its one pixel there, at (0, 8).
    for (int y = 8; y < 12; ++y)
        for (int x = 1; x < 8; ++x) ASSERT_EQ(Px(*s, x, y), kInvisible) << x << "," << y;
    EXPECT_EQ(t.cursorY, 8);
    EXPECT_EQ(t.cursorX, 4);
    EXPECT_EQ(s->GetUpdateRect(), (RECT{0, 0, 8, 12}));
    // The full box is reported with character 0, unlike the events around it, which carry the
    // character being drawn.
    EXPECT_EQ(recorder.events, (Events{{0, 0x3000}, {4, 0}, {1, 0x3000}}));
}

TEST_F(LayoutTest, ANonZeroAnswerToTheFullBoxKeepsThePixelsButStillClearsTheStrip) {
    SurfacePtr s = MakeSurface(8, 12, Pattern);
    t.box = {0, 0, 8, 12};
    t.cursorY = 12;
    // An answer other than 0 suppresses the moving of the pixels. The strip for the new line is
    // still cleared and the pen still goes back from 12 to 8.
    recorder.answer_full = 1;
    s->PutChar(&t, u'\u3000');
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(Px(*s, x, y), Pattern(x, y)) << x << "," << y;
    EXPECT_EQ(Px(*s, 5, 9), kInvisible);
    EXPECT_EQ(t.cursorY, 8);
}

TEST_F(LayoutTest, TheStripOfABoxLowerThanALineStaysInsideTheBoxAndTheSurface) {
    SurfacePtr s = MakeSurface(8, 12, Pattern);
    // A strip of a whole line would begin at row 8 - 4 = 4, above the box. It must be cut to rows
    // 6 and 7, and row 8, just below the box, must stay as well.
    t.box = {0, 6, 8, 8};  // two rows high, the line four
    t.cursorY = 2;
    recorder.answer_full = 1;
    s->PutChar(&t, u'\u3000');
    // (The character itself lands above the box, at the pen (0, 4).)
    for (int y = 0; y < 6; ++y)
        for (int x = 1; x < 8; ++x) ASSERT_EQ(Px(*s, x, y), Pattern(x, y)) << x << "," << y;
    EXPECT_EQ(Px(*s, 3, 6), kInvisible);
    EXPECT_EQ(Px(*s, 3, 7), kInvisible);
    EXPECT_EQ(Px(*s, 3, 8), Pattern(3, 8));

    // The strip would cover columns -4 to 19 and rows 10 to 13 of a surface of 8 x 12. Only the
    // part on the surface may be written, so row 11 is cleared and row 9 keeps its pattern. The
    // glyph's pixel falls at column -4, off the surface.
    t.box = {-4, 10, 20, 14};  // reaching past the surface
    t.cursorY = 4;
    t.cursorX = 0;
    s->PutChar(&t, u'\u3000');
    EXPECT_EQ(Px(*s, 0, 11), kInvisible);
    EXPECT_EQ(Px(*s, 0, 9), Pattern(0, 9));
}

// ---- text records and fonts ----

TEST_F(TextTest, ASecondRecordOnABegunFontIsRefused) {
    FontPtr font = MakeFont(4);
    SurfacePtr s = MakeSurface(16, 16);
    TextContext first, second;
    first.font = second.font = font.get();
    first.box = second.box = {0, 0, 16, 16};
    ASSERT_TRUE(first.Begin(s.get()));
    // The font serves one record at a time. The refusal must leave the second record's own count
    // at 0, and PutChar, which tries to begin by itself, then returns 0 without moving the pen.
    EXPECT_FALSE(second.Begin(s.get()));
    EXPECT_EQ(second.GetBeginCount(), 0u);
    EXPECT_EQ(s->PutChar(&second, u'あ'), 0);
    EXPECT_EQ(Px(*s, 0, 0), 0u);
    EXPECT_EQ(second.cursorX, 0);
    EXPECT_EQ(s->PutChar(&first, u'あ'), 1);
    first.End();
    EXPECT_EQ(font->GetBeginCount(), 0u);
    EXPECT_EQ(s->PutChar(&second, u'あ'), 1) << "free again once the first record ends";
}

TEST_F(TextTest, ARecordBegunOnOneSurfaceDrawsNothingIntoAnother) {
    FontPtr font = MakeFont(4);
    SurfacePtr a = MakeSurface(16, 16), b = MakeSurface(16, 16);
    TextContext t;
    t.font = font.get();
    t.box = {0, 0, 16, 16};
    ASSERT_TRUE(t.Begin(a.get()));
    // The record stays bound to the surface given to Begin. Drawing into the other one returns 0,
    // changes neither surface and must not upset the count that the End below brings to 0.
    EXPECT_EQ(b->PutChar(&t, u'あ'), 0);
    t.End();
    EXPECT_EQ(Px(*a, 0, 0), 0u);
    EXPECT_EQ(Px(*b, 0, 0), 0u);
    EXPECT_EQ(t.cursorX, 0);
    EXPECT_EQ(t.GetBeginCount(), 0u);
}

TEST_F(TextTest, ACallbackThatThrowsLeavesTheCountsBalanced) {
    FontPtr font = MakeFont(4);
    SurfacePtr s = MakeSurface(16, 16);
    TextContext t;
    t.font = font.get();
    t.box = {0, 0, 16, 16};
    t.callback = [](TextContext*, DxSurface*, int event, uint32_t) -> int {
        // Thrown after the glyph is drawn, while PutChar still holds the record, the font and the
        // device contexts it began. All of them have to be given back as the exception passes
        // through.
        if (event == TEXTEVENT_DRAWN) throw std::runtime_error("jump");
        return 0;
    };
    EXPECT_THROW(s->PutChar(&t, u'あ'), std::runtime_error);
    EXPECT_EQ(t.GetBeginCount(), 0u);
    EXPECT_EQ(font->GetBeginCount(), 0u);
    // ReleaseDC returns the uses that remain, so taking a context and giving it back reads the
    // count. One is left for the glyph image and none for the surface below.
    font->GetGlyphImage()->GetDC();
    EXPECT_EQ(font->GetGlyphImage()->ReleaseDC(), 1u) << "only the font's own use of the glyph image is left";
    s->GetDC();
    EXPECT_EQ(s->ReleaseDC(), 0u);
}

TEST_F(TextTest, ARecordWithoutFontReportsAndDrawsNothing) {
    SurfacePtr s = MakeSurface(16, 16);
    TextContext t;
    t.box = {0, 0, 16, 16};
    AssertionCapture asserts;
    EXPECT_EQ(s->PutChar(&t, u'あ'), 0);
    ASSERT_EQ(asserts.count(), 1u);
    // The report carries the expression as fixed text, which differs from the field names used
    // here. Compare it as a string and do not adapt it when a field is renamed.
    EXPECT_EQ(asserts.reports()[0].expression, u"pData->pFont");
    EXPECT_EQ(asserts.reports()[0].source, u"dxdraw/dxsurface");
    EXPECT_EQ(t.GetBeginCount(), 0u);
}

TEST_F(TextTest, FontsOpenANormalAndAFourTimesFaceAndAGlyphImageToMatch) {
    FontPtr font = MakeFont(10);
    ASSERT_EQ(fake.fonts.opened.size(), 2u);
    // The large face is opened first, then the normal one; the indices here depend on that order.
    EXPECT_EQ(fake.fonts.opened[0].height, 40);
    EXPECT_EQ(fake.fonts.opened[1].height, 10);
    EXPECT_EQ(fake.fonts.opened[1].face, u"Fake");
    EXPECT_EQ(font->GetNormalFont()->height(), 10);
    EXPECT_EQ(font->GetLargeFont()->height(), 40);
    // Room for a glyph one and a half times as wide as the font is high, in the large size: 4 x
    // (10 + 5) = 60 columns of one byte each.
    EXPECT_EQ(font->GetGlyphImage()->GetWidth(), 4 * (10 + 5));
    EXPECT_EQ(font->GetGlyphImage()->GetRowCount(), 40);
    EXPECT_EQ(font->GetGlyphImage()->GetBitCount(), 8u);

    // A font without Create already has a description with default height and face, but no glyph
    // image yet.
    DxFont* plain = new DxFont();
    EXPECT_EQ(plain->GetHeight(), 16);
    EXPECT_EQ(std::u16string(plain->GetDescription().lfFaceName), u"ＭＳ 明朝");
    EXPECT_EQ(plain->GetGlyphImage(), nullptr);
    plain->Create(u"0123456789012345678901234567890123456789", 8);
    // The face name field holds 32 characters with the closing zero, so a name of 40 is cut to 31.
    EXPECT_EQ(std::u16string(plain->GetDescription().lfFaceName).size(), 31u);
    EXPECT_EQ(plain->Release(), 0u);
}

TEST_F(TextTest, AFontWithoutAFaceThrowsAClearError) {
    fake.fonts.fail = true;
    FontPtr font(new DxFont());
    try {
        font->Create(u"ＭＳ ゴシック", 24);
        FAIL() << "no exception";
    } catch (const ExceptionHandle& e) {
        // The message must hold both the reason given by the font source and the name of the face
        // asked for, so that the user can tell which font is missing.
        EXPECT_NE(e.message_view().find(u"no face for the test"), std::u16string_view::npos);
        EXPECT_NE(e.message_view().find(u"ＭＳ ゴシック"), std::u16string_view::npos);
    }
    EXPECT_EQ(font->GetNormalFont(), nullptr);
    EXPECT_THROW(font->Create(u"Fake", 0), ExceptionHandle);
}

TEST_F(TextTest, RecreatingABegunFontIsRefusedAndAnUnmatchedEndReported) {
    FontPtr font = MakeFont(4);
    SurfacePtr s = MakeSurface(4, 4);
    GLYPHSTATE state;
    ASSERT_TRUE(font->Begin(&state, s.get(), 0));
    AssertionCapture asserts;
    DxImage* image = font->GetGlyphImage();
    font->Create(u"Fake", 8);
    EXPECT_EQ(asserts.count(), 1u);
    // The refused Create must not touch a thing: the state still points into the font's begun
    // work, so the image and the height have to be the old ones.
    EXPECT_EQ(font->GetGlyphImage(), image);
    EXPECT_EQ(font->GetHeight(), 4);
    font->End(&state);
    // The first End closed the Begin above; this second one has no partner and raises the second
    // report.
    font->End(&state);
    EXPECT_EQ(asserts.count(), 2u) << "an End without Begin";
}

// Each misuse of a font or a text record is reported once, under the
// source and line that reports are searched by.
TEST_F(TextTest, MisusesAreReportedUnderTheirOwnSourceAndLine) {
    SurfacePtr s = MakeSurface(16, 16);
    struct Case {
        const char* what;
        std::function<void()> misuse;
        std::u16string expression;
        std::u16string source;
        // The line is compared as a number, so these values are part of what the tests hold fixed,
        // just like the expression and the source.
        int line;
    } cases[] = {
        {"font made again while begun",
         [&] {
             FontPtr font = MakeFont(4);
             GLYPHSTATE state;
             ASSERT_TRUE(font->Begin(&state, s.get(), 0));
             font->Create(u"Fake", 8);
             font->End(&state);
         },
         u"m_nBeginCount == 0", u"dxdraw/dxdraw", 684},
        {"font's last reference let go while begun",
         [&] {
             // Takes the pointer out of the FontPtr, so that the Release below drops the last
             // reference and the deleter does not do it a second time.
             DxFont* font = MakeFont(4).release();
             GLYPHSTATE state;
             ASSERT_TRUE(font->Begin(&state, s.get(), 0));
             EXPECT_EQ(font->Release(), 0u);
         },
         u"m_nBeginCount==0", u"dxdraw/dxdraw", 640},
        {"font ended without a begin",
         [&] {
             FontPtr font = MakeFont(4);
             GLYPHSTATE state;
             font->End(&state);
         },
         u"m_nBeginCount", u"dxdraw/dxdraw", 728},
        {"record ended without a begin", [] { TextContext().End(); }, u"m_BeginCount", u"dxdraw/dxdraw", 236},
        {"record measured with no context and no begin",
         [&] {
             FontPtr font = MakeFont(4);
             TextContext t;
             t.font = font.get();
             t.MeasureChar(nullptr, nullptr, u'あ');
         },
         u"hdc!=NULL || m_BeginCount!=0", u"dxdraw/dxdraw", 246},
        {"record without a font drawn",
         [&] {
             TextContext t;
             t.box = {0, 0, 16, 16};
             s->PutChar(&t, u'あ');
         },
         u"pData->pFont", u"dxdraw/dxsurface", 559},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so the count of one is not mixed with the reports of the
        // case before. Setup and cleanup run inside it too and must therefore raise none.
        AssertionCapture asserts;
        c.misuse();
        const std::vector<AssertionReport> reports = asserts.reports();
        ASSERT_EQ(reports.size(), 1u) << c.what;
        EXPECT_EQ(reports[0].expression, c.expression) << c.what;
        EXPECT_EQ(reports[0].source, c.source) << c.what;
        EXPECT_EQ(reports[0].line, c.line) << c.what;
    }
}

TEST_F(TextTest, AFontThatCannotBeMadeThrowsUnderItsOwnSourceAndLine) {
    // The same font object goes through both cases: a Create that threw must leave it fit for
    // another try.
    FontPtr font(new DxFont());
    struct Case {
        const char* what;
        bool no_face;
        int height;
        int line;
    } cases[] = {
        {"height 0", false, 0, 693},
        {"no face serves", true, 24, 697},
    };
    for (const Case& c : cases) {
        // Set for each case, because a flag left over from another one would change the cause. For
        // height 0 the source is in order, so only the height can be what is refused.
        fake.fonts.fail = c.no_face;
        try {
            font->Create(u"Fake", c.height);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const ExceptionHandle& e) {
            EXPECT_EQ(e.source_view(), u"dxdraw/dxdraw") << c.what;
            EXPECT_EQ(e.line, c.line) << c.what;
            EXPECT_EQ(e.type, kExceptionError) << c.what;
        }
    }
}

// ---- the glyph cache ----

TEST_F(TextTest, ARepeatedCharacterIsRenderedOnce) {
    FontPtr font = MakeFont(4);
    SurfacePtr s = MakeSurface(32, 32);
    TextContext t;
    t.font = font.get();
    t.box = {0, 0, 32, 32};
    for (char16_t c : std::u16string(u"ああいあ")) s->PutChar(&t, c);
    // Four characters, two renderings: the glyph of あ is found again, also after another character
    // came between.
    EXPECT_EQ(fake.fonts.rendered, (std::vector<uint32_t>{u'あ', u'い'}));

    // A font made again with the same face and height shares the glyphs.
    FontPtr again = MakeFont(4);
    // The first font is still alive and both stand for the same face and height. The glyph drawn
    // next must come from the cache, which shows that glyphs are not tied to the font object that
    // first asked for them.
    t.font = again.get();
    s->PutChar(&t, u'あ');
    t.flags = TEXT_ANTIALIAS;
    s->PutChar(&t, u'あ');
    s->PutChar(&t, u'あ');
    EXPECT_EQ(fake.fonts.rendered, (std::vector<uint32_t>{u'あ', u'い', u'あ'})) << "the large face renders its own";
}

}  // namespace
}  // namespace nesu::DxDraw
