// The FreeType font source on the Japanese faces the project installs, and
// the glyph cache over a source of made-up faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/text.h"
#include "platform/fonts/font_source.h"
#include "platform/fonts/glyph_cache.h"
#include "tests/support/fake_font_source.h"

namespace nesu::platform {
namespace {

bool Contains(std::u16string_view text, std::u16string_view part) { return text.find(part) != text.npos; }

// Adds up the levels of all pixels, so a bitmap that is blank or has no pixels gives 0.
int InkOf(const GlyphBitmap& g) {
    int ink = 0;
    for (uint8_t v : g.levels) ink += v;
    return ink;
}

// Gives each test its own FreeType source. Open reports a failure together with the source's error
// text but does not stop the test, so callers still need ASSERT_TRUE before they use the face.
class FreeTypeFontTest : public ::testing::Test {
protected:
    std::unique_ptr<FontFace> Open(std::u16string face, int height) {
        std::u16string error;
        std::unique_ptr<FontFace> f = source->Open(FontRequest{std::move(face), height}, &error);
        EXPECT_TRUE(f) << Utf16ToUtf8(error);
        return f;
    }
    std::unique_ptr<FontSource> source = CreateFreeTypeFontSource();
};

TEST_F(FreeTypeFontTest, TheWindowsFaceNamesFindAJapaneseFaceOfTheirStyleAndPitch) {
    struct Case {
        std::u16string name;
        std::u16string style;  // in the family name of the installed faces
        FontSpacing spacing;
    } cases[] = {
        {u"ＭＳ 明朝", u"Mincho", FontSpacing::kDual},
        {u"ＭＳ Ｐ明朝", u"Mincho", FontSpacing::kProportional},
        {u"ＭＳ ゴシック", u"Gothic", FontSpacing::kDual},
        {u"ＭＳ Ｐゴシック", u"Gothic", FontSpacing::kProportional},
        {u"MS PMincho", u"Mincho", FontSpacing::kProportional},
        {u"", u"Gothic", FontSpacing::kDual},
    };
    // The empty name is a case too: it must give the dual-spaced Gothic face, as a default.
    for (const Case& k : cases) {
        SCOPED_TRACE(Utf16ToUtf8(k.name));
        std::unique_ptr<FontFace> f = Open(k.name, 24);
        ASSERT_TRUE(f);
        EXPECT_TRUE(Contains(f->info().family, k.style)) << Utf16ToUtf8(f->info().family);
        EXPECT_EQ(f->info().spacing, k.spacing);
    }
}

TEST_F(FreeTypeFontTest, OtherNamesAreAskedAsTheyAreAndFallBackToAJapaneseFace) {
    std::unique_ptr<FontFace> named = Open(u"IPAPGothic", 20);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->info().family, u"IPAPGothic");
    // A face without Japanese glyphs is passed over.
    std::unique_ptr<FontFace> latin = Open(u"DejaVu Sans", 20);
    ASSERT_TRUE(latin);
    // Only the family prefix is compared, so whichever IPA face is chosen as the fallback passes.
    EXPECT_TRUE(Contains(latin->info().family, u"IPA")) << Utf16ToUtf8(latin->info().family);
}

TEST_F(FreeTypeFontTest, TheCellIsTheRequestedHeightWithTheInkInsideIt) {
    for (int h : {12, 16, 24, 32, 128}) {
        SCOPED_TRACE(h);
        std::unique_ptr<FontFace> f = Open(u"ＭＳ ゴシック", h);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->height(), h);
        // The baseline lies in the lower half of the cell but above its bottom edge, which leaves
        // room for descenders.
        EXPECT_GT(f->ascent(), h / 2);
        EXPECT_LT(f->ascent(), h);
        const GlyphBitmap a = f->Render(u'あ');
        // The bound grows with the height: at 12 pixels the levels must add up to more than 48, at
        // 128 to more than 512. An empty or nearly empty bitmap fails.
        EXPECT_GT(InkOf(a), h * 4) << "あ has ink";
        // top counts down from the top of the cell, so these two checks together keep every row of
        // ink inside the line height.
        EXPECT_GE(a.top, 0);
        EXPECT_LE(a.top + a.height, h);
        EXPECT_GE(a.left, 0);
        // Ink may pass the advance by one pixel, which leaves room for rounding at the right edge.
        EXPECT_LE(a.left + a.width, a.advance + 1);
        EXPECT_LE(*std::max_element(a.levels.begin(), a.levels.end()), kGlyphLevels - 1);
        // Full coverage is asked for only from 24 pixels up, since strokes at smaller sizes may be
        // too thin to fill a whole pixel.
        if (h >= 24) {
            EXPECT_EQ(*std::max_element(a.levels.begin(), a.levels.end()), kGlyphLevels - 1);
        }
        // Dual spacing: full width one em, half width half of it, each
        // rounded to whole pixels. (The Windows ascent and descent of these
        // faces add up to more than an em, so the em is smaller than h.)
        EXPECT_EQ(f->Advance(u'あ'), a.advance);
        // Each width is rounded by itself, so doubling can miss by one: with an em of 21 the half
        // width is 10.5, rounded to 10 or 11, and twice that is 20 or 22.
        EXPECT_NEAR(f->Advance(u'A') * 2, a.advance, 1);
        EXPECT_NEAR(a.advance, f->info().pixels_per_em, 0.5);
        EXPECT_LT(f->info().pixels_per_em, h);
    }
}

TEST_F(FreeTypeFontTest, ProportionalAdvancesDifferByCharacter) {
    std::unique_ptr<FontFace> f = Open(u"ＭＳ Ｐゴシック", 32);
    ASSERT_TRUE(f);
    EXPECT_LT(f->Advance(u'i'), f->Advance(u'W'));
    EXPECT_GT(f->Advance(u'W'), 0);
}

TEST_F(FreeTypeFontTest, SurrogatesAndMissingGlyphsDoNotFail) {
    std::unique_ptr<FontFace> f = Open(u"ＭＳ 明朝", 24);
    ASSERT_TRUE(f);
    // The values cover a character beyond the 16-bit range, private-use code points, a lone
    // surrogate, zero, the first number past the end of Unicode and the largest 32-bit value. None
    // of them may fail, whether or not the face has a glyph.
    for (uint32_t c : {0x20B9Fu, 0x10FFFDu, 0xE000u, 0xD800u, 0u, 0x110000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(c);
        const GlyphBitmap g = f->Render(c);
        // One byte per pixel with no padding between rows; an empty bitmap keeps the rule with 0
        // on both sides.
        EXPECT_EQ(g.levels.size(), static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        EXPECT_GE(f->Advance(c), 0);
    }
    const GlyphBitmap space = f->Render(u' ');
    EXPECT_EQ(InkOf(space), 0);
    EXPECT_GT(space.advance, 0);
}

TEST_F(FreeTypeFontTest, AHeightBelowOneIsRefused) {
    std::u16string error;
    EXPECT_EQ(source->Open(FontRequest{u"ＭＳ ゴシック", 0}, &error), nullptr);
    EXPECT_TRUE(Contains(error, u"below 1"));
}

TEST(FontList, HoldsTheFixedPitchJapaneseFacesOnceEachByTheirJapaneseNames) {
    const std::vector<std::u16string> faces = ListFixedPitchJapaneseFaces();
    // The list gives a face by its Japanese name only: IPAGothic is the same face as IPAゴシック and
    // must not appear as well. The P face is left out because its pitch is proportional.
    EXPECT_NE(std::find(faces.begin(), faces.end(), u"IPAゴシック"), faces.end());
    EXPECT_NE(std::find(faces.begin(), faces.end(), u"IPA明朝"), faces.end());
    EXPECT_EQ(std::find(faces.begin(), faces.end(), u"IPA Pゴシック"), faces.end());
    EXPECT_EQ(std::find(faces.begin(), faces.end(), u"IPAGothic"), faces.end());
    EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
    // adjacent_find sees only equal neighbours, so it proves there are no duplicates because the
    // list was just found to be sorted.
    EXPECT_EQ(std::adjacent_find(faces.begin(), faces.end()), faces.end());
    // Windows marks the vertical variant of a face with a leading @; such names do not belong in
    // the list.
    for (const std::u16string& f : faces) EXPECT_NE(f.front(), u'@');

    // Each name finds its face again.
    std::unique_ptr<FontSource> source = CreateFreeTypeFontSource();
    std::u16string error;
    std::unique_ptr<FontFace> f = source->Open(FontRequest{u"IPA明朝", 16}, &error);
    ASSERT_TRUE(f);
    // The face is asked for by its Japanese name but reports its English family name, so the two
    // strings cannot be compared directly.
    EXPECT_EQ(f->info().family, u"IPAMincho");
}

// Run by its own ctest case with fontconfig given no font folders.
TEST(FontsWithoutJapanese, OpeningSaysWhatToInstall) {
    // Skipped unless the variable is set, because the checks below fail wherever a Japanese font
    // can be found.
    if (!std::getenv("NESU_TEST_NO_FONTS")) GTEST_SKIP() << "run with a font configuration that has no fonts";
    std::unique_ptr<FontSource> source = CreateFreeTypeFontSource();
    std::u16string error;
    EXPECT_EQ(source->Open(FontRequest{u"ＭＳ ゴシック", 24}, &error), nullptr);
    EXPECT_TRUE(Contains(error, u"No Japanese font is installed")) << Utf16ToUtf8(error);
    EXPECT_TRUE(Contains(error, u"fonts-ipafont-gothic"));
    EXPECT_TRUE(ListFixedPitchJapaneseFaces().empty());
}

// ---- the cache ----

TEST(GlyphCache, FacesAreSharedPerRequestAndGlyphsRenderedOnce) {
    // The fake source records its calls in fonts through a pointer, so fonts is declared before
    // the cache and outlives it.
    test::FakeFonts fonts;
    GlyphCache cache(std::make_unique<test::FakeFontSource>(&fonts));
    std::u16string error;
    std::shared_ptr<GlyphFace> a = cache.Open(FontRequest{u"X", 8}, &error);
    std::shared_ptr<GlyphFace> b = cache.Open(FontRequest{u"X", 8}, &error);
    std::shared_ptr<GlyphFace> c = cache.Open(FontRequest{u"X", 9}, &error);
    std::shared_ptr<GlyphFace> d = cache.Open(FontRequest{u"X", 8, 700}, &error);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    // Four requests open three faces: a and b share one, while another height or another third
    // value in the request makes a face of its own.
    EXPECT_EQ(fonts.opened.size(), 3u);

    EXPECT_EQ(a->Advance(u'あ'), 8);
    EXPECT_EQ(a->Advance(u'あ'), 8);
    EXPECT_EQ(fonts.advances, 1);
    EXPECT_TRUE(fonts.rendered.empty()) << "measuring renders nothing";
    a->Glyph(u'あ');
    a->Glyph(u'い');
    b->Glyph(u'あ');
    // b is the same face as a, so its あ comes from the cache and only two renderings are recorded.
    EXPECT_EQ(fonts.rendered, (std::vector<uint32_t>{u'あ', u'い'}));
    EXPECT_EQ(a->Advance(u'い'), 8);
    EXPECT_EQ(fonts.advances, 1) << "a rendered glyph knows its advance";

    fonts.fail = true;
    // A new request must reach the source, so its failure and its error text come through to the
    // caller.
    EXPECT_EQ(cache.Open(FontRequest{u"Y", 8}, &error), nullptr);
    EXPECT_EQ(error, u"no face for the test");
    EXPECT_EQ(cache.Open(FontRequest{u"X", 8}, &error), a) << "kept faces need no source";
}

TEST(GlyphCache, TheLeastRecentlyUsedGlyphsGoPastTheBudget) {
    test::FakeFonts fonts;
    // Glyphs of 8 x 8 = 64 level bytes; the budget holds two of them.
    const size_t one = 64 + sizeof(GlyphBitmap) + 32;
    // The budget counts a glyph as its 64 level bytes plus the bitmap structure and 32 more. Two
    // glyphs fit exactly, and a third forces one out.
    GlyphCache cache(std::make_unique<test::FakeFontSource>(&fonts), 2 * one);
    std::u16string error;
    std::shared_ptr<GlyphFace> f = cache.Open(FontRequest{u"X", 8}, &error);
    f->Glyph(u'あ');
    f->Glyph(u'い');
    f->Glyph(u'あ');  // あ is now the most recent
    f->Glyph(u'う');  // い goes
    EXPECT_EQ(f->glyph_count(), 2u);
    EXPECT_LE(f->glyph_bytes(), 2 * one);
    f->Glyph(u'あ');
    f->Glyph(u'い');
    // The second あ after the eviction adds no entry, while い had been dropped and is rendered
    // again, which makes four renderings and not five.
    EXPECT_EQ(fonts.rendered, (std::vector<uint32_t>{u'あ', u'い', u'う', u'い'}));
}

TEST(GlyphCache, AFaceStaysAliveWhileHeldAfterTheCacheLetsGo) {
    test::FakeFonts fonts;
    GlyphCache cache(std::make_unique<test::FakeFontSource>(&fonts));
    std::u16string error;
    std::shared_ptr<GlyphFace> held = cache.Open(FontRequest{u"X", 8}, &error);
    // Opens as many further faces as the cache keeps, each with another height, so the first one,
    // of height 8, is pushed out.
    for (int h = 9; h < 9 + static_cast<int>(GlyphCache::kKeptFaces); ++h) cache.Open(FontRequest{u"X", h}, &error);
    EXPECT_EQ(held->Glyph(u'あ').advance, 8);
    // held is still alive, so a newly made face cannot have the same address and the comparison is
    // reliable.
    EXPECT_NE(cache.Open(FontRequest{u"X", 8}, &error), held) << "the oldest face was no longer kept";
}

}  // namespace
}  // namespace nesu::platform
