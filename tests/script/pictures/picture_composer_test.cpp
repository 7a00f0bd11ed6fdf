// The GRP and character composers: which pictures a code names, in which
// order and where they land on BackSurface, and the box for a missing one.
#include "script/pictures/picture_composer.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "script/config/system_config.h"
#include "script/pictures/string_helpers.h"
#include "script/textscript/history.h"
#include "tests/script/game_fixture.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using test::File;
using test::Png;
using test::SolidPng;
using Names = std::vector<std::u16string>;

constexpr uint32_t kClear = 0x00000000;  // invisible
// Written as 0xAARRGGBB with full opacity. At() masks the top byte off, so kGreen is compared as
// 0x0000FF00.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kGrey = 0xFF101010;
constexpr uint32_t kYellow = 0xFFFFFF00, kCyan = 0xFF00FFFF, kWhite = 0xFFFFFFFF;

// Opaque in [from, to) of each row, invisible elsewhere.
std::vector<uint8_t> Band(int w, int h, int from, int to, uint32_t argb) {
    // The end column is exclusive: Band(32, 4, 7, 8, kBlue) paints the single column x = 7 and
    // leaves the other 31 invisible.
    return Png(w, h, [=](int x, int) { return x >= from && x < to ? argb : kClear; });
}

class ComposerTest : public ::testing::Test {
protected:
    // BGB0100, K000004 and H990000 are left out of the archive on purpose, as the tests for
    // missing pictures name them. The platform is declared before current_, which takes its
    // address, so that order of the members has to stay.
    ComposerTest()
        : current_(&platform_),
          archive_({
              File(u"BGA0000.png", SolidPng(32, 4, kRed)),
              File(u"BGA0100.png", Band(32, 4, 0, 4, kGreen)),
              File(u"BGA0002.png", Band(32, 4, 7, 8, kBlue)),
              File(u"BGB0000.png", SolidPng(32, 4, kRed)),
              File(u"BGB0002.png", Band(32, 4, 7, 8, kBlue)),
              File(u"H010000.png", SolidPng(32, 4, kGrey)),
              File(u"K000200.png", SolidPng(4, 4, kYellow)),
              File(u"K000003.png", Band(4, 4, 1, 4, kCyan)),
              File(u"A000300.png", SolidPng(4, 4, kWhite)),
          }) {
        back_ = test::NewSurface(32, 4, 0);
        BackSurface = back_;
        ClearHistory();
        // K stands at 12 in one table and at 20 in the other, so the column where a picture lands
        // tells which table was read.
        ChrPositions = {{u'A', 2}, {u'K', 12}};
        ChlPositions = {{u'K', 20}};
    }
    // The global pointer is cleared before the release, so it does not point at a surface that is
    // gone. The tables and the history are global too and would otherwise carry over into the next
    // test.
    ~ComposerTest() override {
        BackSurface = nullptr;
        back_->Release();
        ClearHistory();
        ChrPositions.clear();
        ChlPositions.clear();
    }
    static void ClearHistory() { test::ClearPictureHistory(); }
    static Names Loaded() { return test::PictureHistoryNames(); }
    // The colour composed at (x, 0).
    uint32_t At(int x) const { return test::PixelOf(*back_, x, 0) & 0xFFFFFF; }
    // Gives the texts in the order the boxes came, and checks caption and button of each on the
    // way. The list covers the whole test so far, because nothing here empties the platform's
    // record.
    Names Boxes() const {
        Names texts;
        for (const auto& b : platform_.messageBoxes()) {
            EXPECT_EQ(b.box.caption, test::U("エラー"));
            EXPECT_EQ(b.box.buttons, platform::MessageButtons::kOk);
            texts.push_back(b.box.text);
        }
        return texts;
    }

    platform::HeadlessPlatform platform_;
    platform::ScopedCurrentPlatform current_;
    test::ScriptArchiveScope archive_;
    DxDraw::DxSurface32* back_ = nullptr;
};

// Three letters and then four or six characters make a code; lengths of 0, 6, 8 and 10 give no
// names at all. Each layer keeps one character at its own place and has zeros elsewhere: in
// BGA0102 the 1 gives BGA0100 and the 2 gives BGA0002. Letters such as X and y count as characters
// other than zero and keep their case.
TEST(GrpLayerNames, TheBaseThenOneLayerPerCharacterOtherThanZero) {
    struct Case {
        std::u16string code;
        Names names;
    } cases[] = {
        {u"BGA0102", {u"BGA0000", u"BGA0100", u"BGA0002"}},
        {u"BGA0000", {u"BGA0000"}},
        {u"BGAX0y0", {u"BGA0000", u"BGAX000", u"BGA00y0"}},
        {u"EVA123456", {u"EVA000000", u"EVA100000", u"EVA020000", u"EVA003000", u"EVA000400", u"EVA000050",
                        u"EVA000006"}},
        {u"BGA01020", {}},
        {u"BGA010", {}},
        {u"BGA0102000", {}},
        {u"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(GrpLayerNames(c.code), c.names) << Utf16ToUtf8(c.code);
}

TEST_F(ComposerTest, GrpLayersDrawInOrderOverWhatIsThere) {
    // At x 0 the green band (0 to 3) covers the red base, at 5 both layers are invisible, and at 7
    // the one blue column lies on top.
    DrawGrpLayers(u"BGA0102");
    EXPECT_EQ(Loaded(), (Names{u"BGA0000", u"BGA0100", u"BGA0002"}));
    EXPECT_EQ(At(0), 0x0000FF00u);  // the layer over the base
    EXPECT_EQ(At(5), 0x00FF0000u);  // the base where the layer is invisible
    EXPECT_EQ(At(7), 0x000000FFu);
    EXPECT_TRUE(Boxes().empty());

    // Nothing is cleared first: a code of a wrong length leaves everything.
    ClearHistory();
    DrawGrpLayers(u"BGA01020");
    EXPECT_TRUE(Loaded().empty());
    EXPECT_EQ(At(0), 0x0000FF00u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ComposerTest, AMissingLayerGivesOneBoxAndTheOthersStillDraw) {
    DrawGrpLayers(u"BGB0102");
    EXPECT_EQ(Boxes(), (Names{test::U("GRP:画像ファイル BGB0100 がありません。")}));
    // Without BGB0100 there is no green at x 0, so the red base shows there, while the blue layer
    // named after the missing one is still drawn.
    EXPECT_EQ(At(0), 0x00FF0000u);
    EXPECT_EQ(At(7), 0x000000FFu);
    EXPECT_EQ(Loaded(), (Names{u"BGB0000", u"BGB0002"}));

    // The album's composer onto a canvas of its own names its label.
    test::SurfaceRef canvas(test::NewSurface(32, 4, 0));
    ComposeGrpLayers(canvas.get(), u"BGB0100", u"CG-MODE");
    // Only the last box is compared, since the one from the drawing above is still in the list.
    EXPECT_EQ(Boxes().back(), test::U("CG-MODE:画像ファイル BGB0100 がありません。"));
    EXPECT_EQ(test::PixelOf(canvas, 0, 0) & 0xFFFFFF, 0x00FF0000u);
}

// The table is searched from the front and the first entry that is either the letter or '*' gives
// the x. With A, '*' at 20 and K at 12, the wildcard is met first and K lands at 20.
TEST_F(ComposerTest, CharacterFieldsAndTheirPositions) {
    struct Case {
        const char* what;
        std::vector<CharPosEntry> chr;
        int x;  // where the letter's pictures land
    } cases[] = {
        {"the letter's entry", {{u'A', 2}, {u'K', 12}}, 12},
        {"a wildcard before the letter wins", {{u'A', 2}, {u'*', 20}, {u'K', 12}}, 20},
        {"a wildcard after the letter does not", {{u'K', 12}, {u'*', 20}}, 12},
        {"neither: x 0", {{u'A', 2}}, 0},
        {"an empty table: x 0", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Blackens the whole surface, or the pictures of the previous case would still stand at
        // their old columns.
        back_->Fill(nullptr, 0, 255);
        ClearHistory();
        ChrPositions = c.chr;
        // After the letter come three fields of two digits: 01 gives the background H010000, 02
        // gives K000200 and 03 gives K000003, drawn in that order.
        DrawCharacter(u"K010203", kCharacterModeChr);
        EXPECT_EQ(Loaded(), (Names{u"H010000", u"K000200", u"K000003"}));
        EXPECT_EQ(At(c.x), 0x00FFFF00u);      // the C picture is invisible in its first column
        EXPECT_EQ(At(c.x + 1), 0x0000FFFFu);  // and lies over the B picture
        // The background is probed beside the 4-pixel picture. When that stands at x 0 it covers
        // columns 0 to 3, so column 8 is read instead.
        EXPECT_EQ(At(c.x == 0 ? 8 : 0), 0x00101010u);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ComposerTest, ALowerCaseLetterFindsTheUpperCaseEntryAndKeepsItsCase) {
    // The first field is 00, so no H picture is asked for.
    DrawCharacter(u"k000204", kCharacterModeChr);
    EXPECT_EQ(At(12), 0x00FFFF00u);
    EXPECT_EQ(Loaded(), (Names{u"k000200"}));
    EXPECT_EQ(Boxes(), (Names{test::U("CHR:画像ファイル k000004 がありません。")}));
}

TEST_F(ComposerTest, ChlCodesUseTheChlTableAndLabel) {
    // Mode 7 behaves as kCharacterModeChl does: same table, same label.
    for (int mode : {kCharacterModeChl, 7}) {
        back_->Fill(nullptr, 0, 255);
        DrawCharacter(u"K990200", mode);
        EXPECT_EQ(At(20), 0x00FFFF00u);
    }
    // One box per drawing: the second round reports the same missing background again, and the K
    // picture is drawn both times.
    EXPECT_EQ(Boxes(), (Names{test::U("CHL:画像ファイル H990000 がありません。"),
                              test::U("CHL:画像ファイル H990000 がありません。")}));
    DrawCharacter(u"A000300", kCharacterModeChr);  // A stands at 2 in the CHR table
    EXPECT_EQ(At(2), 0x00FFFFFFu);
}

TEST_F(ComposerTest, CodesThatDrawNothing) {
    // The first code has the full length but three zero fields; the others are shorter than seven
    // characters. None of them even gives a box.
    for (std::u16string_view code : {u"K000000", u"K0102", u"", u"K00000"}) {
        DrawCharacter(code, kCharacterModeChr);
        DrawCharacter(code, kCharacterModeChl);
    }
    EXPECT_TRUE(Loaded().empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(At(0), 0x00000000u);
    // A code longer than seven characters reads its fields at their places.
    DrawCharacter(u"A000300XYZ", kCharacterModeChr);
    // The fields are 00, 03 and 00, which leaves one picture, and the trailing XYZ does not get
    // into its name.
    EXPECT_EQ(Loaded(), (Names{u"A000300"}));
}

TEST_F(ComposerTest, WithoutBackSurfaceNothingIsLoaded) {
    // The missing target is noticed before any lookup, so there is neither a history entry nor a
    // box. The fixture still releases the surface through back_.
    BackSurface = nullptr;
    DrawGrpLayers(u"BGA0102");
    DrawCharacter(u"K010203", kCharacterModeChr);
    EXPECT_TRUE(Loaded().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST(StringHelpers, FormatAndCopy) {
    EXPECT_EQ(FormatCStringW(u"%s:%c%d", u"GRP", char16_t{u'x'}, 42), u"GRP:x42");
    // %hs takes a narrow string and %s a wide one, which may also be passed as a std::u16string.
    EXPECT_EQ(FormatCStringW(u"%hs/%s", "bgm", std::u16string(u"title")), u"bgm/title");
    EXPECT_EQ(WcsDupN(u"EVA0100", 3), u"EVA");
    // A negative count copies the whole string, and a count beyond the end, as in the next line,
    // stops at the end.
    EXPECT_EQ(WcsDupN(u"EVA0100", -1), u"EVA0100");
    EXPECT_EQ(WcsDupN(u"EVA", 10), u"EVA");
    EXPECT_EQ(WcsDupN(u"EVA", 0), u"");
}

}  // namespace
}  // namespace nesu
