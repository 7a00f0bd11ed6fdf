// Pictures by base name: the extension order, what quiet and record do,
// and the errors of members that are there but do not decode.
#include "script/pictures/script_image.h"

#include <gtest/gtest.h>

#include "dxdraw/dxsurface/surface.h"
#include "script/textscript/history.h"
#include "tests/script/game_fixture.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using test::File;
using test::Packing;
using test::PixelOf;

// Plain triplets without row padding: a 4 x 2 picture gives 24 bytes.
std::vector<uint8_t> Rgb(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rows;
    for (int i = 0; i < w * h; ++i) rows.insert(rows.end(), {r, g, b});
    return rows;
}

std::vector<uint8_t> Jpeg(uint8_t r, uint8_t g, uint8_t b) { return pictures::WriteJpeg(4, 2, 3, Rgb(4, 2, r, g, b)); }
std::vector<uint8_t> Tiff(uint8_t r, uint8_t g, uint8_t b) {
    pictures::TiffPicture t;
    t.width = 4;
    t.height = 2;
    t.rows = Rgb(4, 2, r, g, b);
    return pictures::WriteTiff(t);
}
// A 24-bit BMP of 2 x 1 pixels (blue, green, red bytes, rows padded).
std::vector<uint8_t> Bmp(uint8_t r, uint8_t g, uint8_t b) {
    // One row is 6 bytes of pixels padded to 8, because BMP rows are multiples of four. With 14 +
    // 40 bytes of headers the file has 62 bytes, so short.bmp, cut to 53, ends one byte before its
    // headers do.
    return pictures::WriteBmp({2, 1, 24, 0, 0, 40, {}, {b, g, r, b, g, r, 0, 0}});
}
// Works on a copy, so the caller's bytes stay whole. The size given must be below the present one,
// as resize would otherwise append zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n) {
    bytes.resize(n);
    return bytes;
}

using test::ClearPictureHistory;
using test::PictureHistoryNames;

class ScriptImageTest : public ::testing::Test {
protected:
    // Where one base name has two extensions, the two pictures differ in colour, so the pixel read
    // back tells which member was decoded.
    ScriptImageTest()
        : archive_({
              // A damaged JPEG beside a good PNG: the JPEG decides.
              test::Folder(u"bg", {File(u"both.jpg", Cut(Jpeg(10, 20, 30), 40)),
                                   File(u"both.png", test::SolidPng(2, 2, 0xFF00FF00))}),
              File(u"tif_png.tif", Tiff(200, 100, 50)),
              File(u"tif_png.png", test::SolidPng(2, 2, 0xFF00FF00)),
              File(u"png_bmp.png", test::SolidPng(2, 2, 0x80102030), Packing::Packed),
              File(u"png_bmp.bmp", Bmp(1, 2, 3)),
              File(u"bmp.bmp", Bmp(4, 5, 6), Packing::Packed),
              File(u"jpeg.jpg", Jpeg(240, 16, 128)),
              File(u"bad_tif.tif", Cut(Tiff(1, 2, 3), 30)),
              File(u"bad_png.png", Cut(test::SolidPng(2, 2, 0xFF00FF00), 30)),
              File(u"short.bmp", Cut(Bmp(1, 2, 3), 53)),
              File(u"notbm.bmp", [] {
                  auto b = Bmp(1, 2, 3);
                  // Breaks the "BM" signature and leaves the rest of the file intact.
                  b[0] = 'X';
                  return b;
              }()),
              File(u"header12.bmp", [] {
                  auto b = Bmp(1, 2, 3);
                  // The size field follows the 14-byte file header and is little-endian, so
                  // changing its low byte turns 40 into 12.
                  b[14] = 12;  // biSize of an OS/2 header
                  return b;
              }()),
          }) {
        ClearPictureHistory();
    }
    ~ScriptImageTest() override { ClearPictureHistory(); }

    test::ScriptArchiveScope archive_;
};

TEST_F(ScriptImageTest, TheFirstExtensionPresentDecides) {
    struct Case {
        std::u16string name;
        uint32_t pixel;  // (0, 0) as 0xTTRRGGBB, T the transparency
    } cases[] = {
        {u"tif_png", 0x00C86432},  // ".tif" before ".png"
        {u"png_bmp", 0x7F102030},  // ".png" before ".bmp"; opacity 0x80 is transparency 0x7F
        {u"bmp", 0x00040506},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.name));
        // The loader hands over the only reference and SurfaceRef takes it without adding another,
        // hence the count of 1 below.
        test::SurfaceRef picture(LoadScriptImage(archive_.get(), c.name, 0, 0));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetRefCount(), 1u);
        EXPECT_EQ(PixelOf(picture, 0, 0), c.pixel);
    }
    // JPEG is lossy: a solid picture comes back within a step or two.
    test::SurfaceRef jpeg(LoadScriptImage(archive_.get(), u"JPEG", 0, 0));
    ASSERT_TRUE(jpeg);
    // The upper-case name found jpeg.jpg. The pixel is the last one of the 4 x 2 picture, and its
    // transparency must be 0 because a JPEG carries no alpha.
    const uint32_t p = PixelOf(jpeg, 3, 1);
    EXPECT_NEAR(test::Red(p), 240, 2);
    EXPECT_NEAR(test::Green(p), 16, 2);
    EXPECT_NEAR(test::Blue(p), 128, 2);
    EXPECT_EQ(p >> 24, 0u);
}

TEST_F(ScriptImageTest, DecodeErrorsAreRaisedWhateverQuietSays) {
    // The texts differ by format: TIFF and PNG errors name the member with its extension, JPEG and
    // BMP errors the name as it was asked for. The PNG text also ends in a newline and lacks the
    // "Script Error" prefix.
    struct Case {
        std::u16string name;
        std::u16string message;
        int line;
    } cases[] = {
        // The PNG beside the damaged JPEG is not looked at.
        {u"bg/both", u"Script Error: JPEG decode error 'bg/both'.", 517},
        {u"bad_tif", u"Script Error: file not found 'bad_tif.tif'.", 530},
        {u"bad_png", u"LoadSurfaceArchive_Dx: file not found 'bad_png.png'.\n", 431},
        {u"short", u"Script Error: BMP decode error 'short'.", 551},
        {u"notbm", u"Script Error: BMP decode error 'notbm'.", 551},
        {u"header12", u"Script Error: BMP decode error 'header12'.", 551},
    };
    for (const Case& c : cases) {
        // Both values must give the same error: quiet covers a picture that is absent, not one
        // that is there and damaged.
        for (int quiet : {0, 1}) {
            SCOPED_TRACE(Utf16ToUtf8(c.name) + " quiet " + std::to_string(quiet));
            test::Thrown e = test::ErrorOf([&] { LoadScriptImage(archive_.get(), c.name, quiet, 0); });
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.type, kExceptionError);
        }
    }
}

TEST_F(ScriptImageTest, QuietSuppressesOnlyNotFound) {
    EXPECT_EQ(LoadScriptImage(archive_.get(), u"title/none", 1, 1), nullptr);
    // A null archive counts as one without the picture, so quiet gives null here too.
    EXPECT_EQ(LoadScriptImage(nullptr, u"title/none", 1, 0), nullptr);
    test::Thrown e = test::ErrorOf([&] { LoadScriptImage(archive_.get(), u"title/none", 0, 0); });
    EXPECT_EQ(e.message, u"Script Error: file not found 'title/none'.");
    EXPECT_EQ(e.source, u"script/scr_gui");
    EXPECT_EQ(e.line, 573);
    // The first call asked for recording, but a name that is not found does not enter the history.
    EXPECT_TRUE(PictureHistoryNames().empty());
}

TEST_F(ScriptImageTest, RecordKeepsTheBareNameOfWhatWasFound) {
    // The last argument is record: with 0 the picture loads and leaves the history empty.
    test::SurfaceRef(LoadScriptImage(archive_.get(), u"bmp", 1, 0));
    EXPECT_TRUE(PictureHistoryNames().empty());
    test::SurfaceRef(LoadScriptImage(archive_.get(), u"Png_Bmp", 1, 1));
    test::ErrorOf([&] { LoadScriptImage(archive_.get(), u"bg/both", 1, 1); });  // found, then fails
    // The spelling of the request is kept and the folder dropped, so bg/both becomes "both". It is
    // there although decoding failed, which shows that recording comes before decoding.
    EXPECT_EQ(PictureHistoryNames(), (std::vector<std::u16string>{u"Png_Bmp", u"both"}));
}

TEST_F(ScriptImageTest, MembersAreFoundWithoutRegardToCase) {
    std::u16string out = u"unchanged";
    EXPECT_TRUE(ArchiveFileExists(archive_.get(), u"BG\\Both.PNG", &out));
    // The caller gets the name as it was asked for, backslash and capitals included, and not the
    // archive's spelling. When nothing is found, the string is left as it was.
    EXPECT_EQ(out, u"BG\\Both.PNG");
    EXPECT_TRUE(ArchiveFileExists(archive_.get(), u"bmp.bmp"));
    out = u"unchanged";
    EXPECT_FALSE(ArchiveFileExists(archive_.get(), u"bmp.jpg", &out));
    EXPECT_EQ(out, u"unchanged");
    EXPECT_FALSE(ArchiveFileExists(nullptr, u"bmp.bmp", &out));
}

TEST(LoadJpegSurface, DecodesOrGivesNull) {
    const std::vector<uint8_t> good = Jpeg(0, 0, 255);
    test::SurfaceRef picture(LoadJpegSurface(good.data(), good.size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 4);
    EXPECT_EQ(picture->GetRowCount(), 2);
    // Half a JPEG gives null here and no error; the script error for a damaged JPEG, as with
    // bg/both, is raised by LoadScriptImage.
    const std::vector<uint8_t> cut = Cut(good, good.size() / 2);
    EXPECT_EQ(LoadJpegSurface(cut.data(), cut.size()), nullptr);
    EXPECT_EQ(LoadJpegSurface(nullptr, 0), nullptr);
}

}  // namespace
}  // namespace nesu
