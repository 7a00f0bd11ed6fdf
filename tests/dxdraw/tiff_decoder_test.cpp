// LoadTiffToDib: palettes with 8- and 16-bit colour maps, grey, RGB, RGBA,
// strips that do not divide the height, compressions and byte orders, and
// damaged or unsupported files.
#include "dxdraw/image/tiff_decoder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

#include "dxdraw/image/image.h"
#include "lib/debug.h"
#include "lib/text.h"
#include "tools/picture_writers/picture_writers.h"

namespace nesu::DxDraw {
namespace {

using pictures::Bytes;
using pictures::TiffPicture;

// The image must be 32-bit, since four bytes are copied from the pixel's address; memcpy makes no
// assumption about that address being aligned. Read as a little-endian word, the bytes give blue
// lowest, then green, red and the fourth byte, which is the form of the expected values below.
uint32_t PixelAt(const DxImage& image, int x, int y) {
    uint32_t v;
    std::memcpy(&v, image.GetPixelAddress(x, y), 4);
    return v;
}

// A TIFF colour map holds its reds, then its greens, then its blues, here 256 of each, so entry i
// has its parts at i, 256 + i and 512 + i. Both variants must load as the same three colours. The
// wide values come down to their high byte: 32896 (0x8080) gives 128, 1000 (0x03E8) gives 3 and
// 2000 (0x07D0) gives 7, where rounding to nearest would give 4 and 8. The narrow values are taken
// as they are.
std::vector<uint16_t> ColorMap(bool wide) {
    std::vector<uint16_t> map(3 * 256, 0);
    auto set = [&](int i, uint16_t r, uint16_t g, uint16_t b) {
        map[i] = r;
        map[256 + i] = g;
        map[512 + i] = b;
    };
    if (wide) {
        set(0, 65535, 0, 0);
        set(1, 0, 32896, 257);
        set(7, 1000, 2000, 65535);
    } else {
        set(0, 255, 0, 0);
        set(1, 0, 128, 1);
        set(7, 3, 7, 255);
    }
    return map;
}

struct TiffCase {
    const char* name;
    TiffPicture picture;  // 3 x 2
    // Depth of the DIB itself, before a 32-bit image is made from it.
    uint16_t dib_bits;
    uint32_t expect[4];  // (0,0), (2,0), (0,1), (2,1)
};

TEST(TiffDecoderTest, LoadsEachKindTopRowFirstAsBgr) {
    const Bytes rgb = {10, 20, 30, 0, 0, 0, 40, 50, 60, 1, 2, 3, 0, 0, 0, 4, 5, 6};
    // Alpha comes out inverted in the top byte: 255 gives 0x00, 0 gives 0xFF, 100 gives 155 = 0x9B
    // and 1 gives 0xFE.
    const Bytes rgba = {10, 20, 30, 255, 0, 0, 0, 0, 40, 50, 60, 0, 1, 2, 3, 100, 0, 0, 0, 0, 4, 5, 6, 1};
    // The checked corners hold 0 and 1 in the top row, 7 and 0 in the bottom row, so a picture
    // loaded upside down would not pass.
    const Bytes indices = {0, 0, 1, 7, 0, 0};
    // These samples serve both grey cases. With white as zero each is taken from 255, so 77 gives
    // 178 = 0xB2 and 128 gives 127 = 0x7F.
    const Bytes grey = {0, 9, 255, 77, 9, 128};
    // In the 4-bit palette case the map has 3 * 16 entries, all white, and the pixels hold the
    // indexes 1 to 6, so the expected black cannot have come from the map.
    const TiffCase cases[] = {
        {"RGB", {3, 2, 3, 8, PHOTOMETRIC_RGB, 0, false, {}, rgb}, 24, {0x000A141E, 0x0028323C, 0x00010203, 0x00040506}},
        {"RGBA",
         {3, 2, 4, 8, PHOTOMETRIC_RGB, 0, true, {}, rgba},
         32,
         {0x000A141E, 0xFF28323C, 0x9B010203, 0xFE040506}},
        {"palette, 16-bit map",
         {3, 2, 1, 8, PHOTOMETRIC_PALETTE, 0, false, ColorMap(true), indices},
         8,
         {0x00FF0000, 0x00008001, 0x000307FF, 0x00FF0000}},
        {"palette, 8-bit map",
         {3, 2, 1, 8, PHOTOMETRIC_PALETTE, 0, false, ColorMap(false), indices},
         8,
         {0x00FF0000, 0x00008001, 0x000307FF, 0x00FF0000}},
        {"grey",
         {3, 2, 1, 8, PHOTOMETRIC_MINISBLACK, 0, false, {}, grey},
         8,
         {0x00000000, 0x00FFFFFF, 0x004D4D4D, 0x00808080}},
        {"grey, white is zero",
         {3, 2, 1, 8, PHOTOMETRIC_MINISWHITE, 0, false, {}, grey},
         8,
         {0x00FFFFFF, 0x00000000, 0x00B2B2B2, 0x007F7F7F}},
        {"palette of 4 bits loads black",
         {3, 2, 1, 4, PHOTOMETRIC_PALETTE, 0, false, std::vector<uint16_t>(48, 65535), {0x12, 0x30, 0x45, 0x60}},
         1,
         {0, 0, 0, 0}},
    };
    for (const TiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = pictures::WriteTiff(c.picture);
        PackedDib dib = LoadTiffToDib(file.data(), file.size());
        ASSERT_TRUE(dib);
        const BITMAPINFOHEADER h = dib.header();
        EXPECT_EQ(h.biWidth, 3);
        // A positive height means that the DIB stores its rows bottom up, so the pixel checks
        // below also prove that the first row of the file ends up at y = 0.
        EXPECT_EQ(h.biHeight, 2);
        EXPECT_EQ(h.biBitCount, c.dib_bits);
        EXPECT_EQ(h.biXPelsPerMeter, 2834);
        // Making a 32-bit image from DIBs of 1, 8, 24 and 32 bits lets one PixelAt serve all the
        // cases.
        DxImage image(32);
        ASSERT_EQ(image.CreateFromDib(dib.data(), dib.size()), 1);
        EXPECT_EQ(PixelAt(image, 0, 0), c.expect[0]);
        EXPECT_EQ(PixelAt(image, 2, 0), c.expect[1]);
        EXPECT_EQ(PixelAt(image, 0, 1), c.expect[2]);
        EXPECT_EQ(PixelAt(image, 2, 1), c.expect[3]);
    }
}

// Pixel (x, y) has red = y, green = x and blue = 7, so a misplaced row or column shows in its
// value. The coordinates are cut to a byte, so values would repeat in a picture wider or higher
// than 256.
TiffPicture Gradient(int width, int height, int rows_per_strip) {
    TiffPicture picture{width, height, 3, 8, PHOTOMETRIC_RGB, rows_per_strip, false, {}, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.rows.insert(picture.rows.end(), {static_cast<uint8_t>(y), static_cast<uint8_t>(x), 7});
    return picture;
}

TEST(TiffDecoderTest, StripsThatDoNotDivideTheHeight) {
    // Seven rows in strips of 2 or 3 leave a last strip of a single row; 7 is exactly one strip,
    // and 9 asks for more rows than the picture has.
    for (int rows_per_strip : {1, 2, 3, 7, 9}) {
        SCOPED_TRACE(rows_per_strip);
        const Bytes file = pictures::WriteTiff(Gradient(5, 7, rows_per_strip));
        PackedDib dib = LoadTiffToDib(file.data(), file.size());
        ASSERT_TRUE(dib);
        DxImage image(32);
        ASSERT_EQ(image.CreateFromDib(dib.data(), dib.size()), 1);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(PixelAt(image, x, y), 0x00000007u | x << 8 | y << 16) << x << "," << y;
    }
}

// The picture written as a TIFF file and decoded into the 32-bit image.
void DecodeInto(const TiffPicture& picture, DxImage& image) {
    // A failed ASSERT only returns from this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well. ASSERT also needs a void function, which is why the
    // image is passed in to be filled.
    const Bytes file = pictures::WriteTiff(picture);
    PackedDib dib = LoadTiffToDib(file.data(), file.size());
    ASSERT_TRUE(dib);
    ASSERT_EQ(image.CreateFromDib(dib.data(), dib.size()), 1);
}

TEST(TiffDecoderTest, CompressionsAndByteOrdersGiveTheSamePicture) {
    // Five rows in strips of 2 end in a short strip, so each compression also has to cope with
    // one.
    const TiffPicture plain = Gradient(9, 5, 2);
    const Bytes reference = pictures::WriteTiff(plain);
    PackedDib expect = LoadTiffToDib(reference.data(), reference.size());
    ASSERT_TRUE(expect);
    struct Case {
        const char* name;
        int compression;
        bool big_endian;
    } cases[] = {
        {"LZW", COMPRESSION_LZW, false},
        {"PackBits", COMPRESSION_PACKBITS, false},
        {"Deflate", COMPRESSION_ADOBE_DEFLATE, false},
        {"big-endian", COMPRESSION_NONE, true},
        {"big-endian LZW", COMPRESSION_LZW, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffPicture picture = plain;
        picture.compression = c.compression;
        // The samples are single bytes, so the byte order affects the header and directory fields
        // but not the pixels.
        picture.big_endian = c.big_endian;
        const Bytes file = pictures::WriteTiff(picture);
        PackedDib dib = LoadTiffToDib(file.data(), file.size());
        ASSERT_TRUE(dib);
        // The sizes must agree before memcmp reads that many bytes from both blocks.
        ASSERT_EQ(dib.size(), expect.size());
        // This covers the header and the row padding too: 9 * 3 = 27 bytes are padded to 28, so
        // the padding byte has to be the same from one load to the next.
        EXPECT_EQ(std::memcmp(dib.data(), expect.data(), dib.size()), 0);
    }
    // JPEG inside TIFF comes back close to the picture.
    TiffPicture flat{16, 8, 3, 8, PHOTOMETRIC_RGB, 8, false, {}, Bytes(16 * 8 * 3, 0)};
    // JPEG is lossy, so the picture is one flat colour without edges, any pixel can stand for the
    // whole, and the checks allow a difference of 4.
    for (size_t i = 0; i < flat.rows.size(); i += 3) {
        flat.rows[i] = 200;
        flat.rows[i + 1] = 100;
        flat.rows[i + 2] = 50;
    }
    flat.compression = COMPRESSION_JPEG;
    DxImage image(32);
    ASSERT_NO_FATAL_FAILURE(DecodeInto(flat, image));
    const uint32_t p = PixelAt(image, 5, 3);
    EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), 200, 4);
    EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), 100, 4);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 50, 4);
}

TEST(TiffDecoderTest, SeparatePlanesAndGreyWithAlphaAreRefused) {
    // Read strip by strip as whole pixels, separate planes would give the
    // first plane alone, and grey with alpha two bytes a pixel in 24-bit
    // rows: neither shows the picture, so both are refused.
    TiffPicture planes = Gradient(4, 3, 0);
    planes.separate_planes = true;
    TiffPicture grey_alpha{3, 2, 2, 8, PHOTOMETRIC_MINISBLACK, 0, true, {}, Bytes(12, 0x80)};
    for (const TiffPicture& picture : {planes, grey_alpha}) {
        const Bytes file = pictures::WriteTiff(picture);
        DebugCapture capture;
        EXPECT_FALSE(LoadTiffToDib(file.data(), file.size()));
        // Looking for the start of this message shows that the refusal came from the check on the
        // kind of picture and not from some other failure to read the file.
        EXPECT_NE(capture.text().find(u"libtiff error: LoadTiffToDib: pictures "), std::u16string::npos)
            << Utf16ToUtf8(capture.text());
    }
    // One sample in a plane of its own is an ordinary grey picture.
    TiffPicture one{3, 2, 1, 8, PHOTOMETRIC_MINISBLACK, 0, false, {}, {0, 9, 255, 77, 9, 128}};
    one.separate_planes = true;
    DxImage image(32);
    ASSERT_NO_FATAL_FAILURE(DecodeInto(one, image));
    // The last of the six samples, 128, repeated in all three colours.
    EXPECT_EQ(PixelAt(image, 2, 1), 0x00808080u);
}

TEST(TiffDecoderTest, MissingRowsPerStripMeansOneStrip) {
    // Three rows in strips of three already make one strip, so the pixel data still fits once the
    // tag is gone.
    Bytes file = pictures::WriteTiff(Gradient(4, 3, 3));
    const size_t entry = pictures::FindTiffEntry(file, TIFFTAG_ROWSPERSTRIP);
    ASSERT_NE(entry, 0u);
    // Renaming the entry in place keeps every offset in the file valid. The tag is its first two
    // bytes, low byte first: 0xFDE8 is 65000.
    file[entry] = 0xE8;  // tag 65000, which nothing knows
    file[entry + 1] = 0xFD;
    DebugCapture capture;
    PackedDib dib = LoadTiffToDib(file.data(), file.size());
    ASSERT_TRUE(dib);
    DxImage image(32);
    ASSERT_EQ(image.CreateFromDib(dib.data(), dib.size()), 1);
    // The last pixel of the last row, with red 2 and green 3, shows that all three rows were read.
    EXPECT_EQ(PixelAt(image, 3, 2), 0x00020307u);
    // libtiff's warning about the unknown tag goes to the debug output.
    EXPECT_NE(capture.text().find(u"libtiff warning"), std::u16string::npos);
}

TEST(TiffDecoderTest, DamagedAndUnsupportedFilesAreRefused) {
    const Bytes good = pictures::WriteTiff(Gradient(4, 3, 0));
    Bytes past_end = good;
    const size_t offsets = pictures::FindTiffEntry(good, TIFFTAG_STRIPOFFSETS);
    ASSERT_NE(offsets, 0u);
    past_end[offsets + 10] = 0x7F;  // the strip now starts 2 GB into a tiny file
    Bytes over_end = good;          // the strip starts 10 bytes before the end of the file
    // The start lies inside the file, but only 10 bytes follow it, fewer than the 4 * 3 * 3 = 36
    // bytes of the rows, so checking the start alone would not catch this case.
    const uint32_t late = static_cast<uint32_t>(good.size() - 10);
    // The value of a directory entry begins 8 bytes in, after tag, type and count, and is written
    // low byte first.
    for (int i = 0; i < 4; ++i) over_end[offsets + 8 + i] = static_cast<uint8_t>(late >> (8 * i));
    TiffPicture sixteen = Gradient(2, 2, 0);
    sixteen.bits = 16;
    // Two bytes a sample: 12 bytes of rows become 24, matching the new depth.
    sixteen.rows.resize(sixteen.rows.size() * 2);
    TiffPicture four = Gradient(2, 2, 0);
    four.bits = 4;
    four.samples = 1;
    four.photometric = PHOTOMETRIC_MINISBLACK;
    // Two 4-bit pixels fill one byte, so each row is a single byte.
    four.rows = {0x12, 0x34};
    // 24 one-bit samples a pixel: three bytes a pixel in the strip, for what
    // would be a 4-bit DIB row.
    TiffPicture packed{3, 2, 24, 1, PHOTOMETRIC_PALETTE, 0, false, std::vector<uint16_t>(6, 0), Bytes(18, 0x5A)};
    struct Case {
        const char* name;
        Bytes file;
    };
    // The file of 0x49 bytes begins with "II", the little-endian mark, but the number after it is
    // 0x4949 and not 42. The two cut files keep their 8-byte header and lose the directory it
    // points to.
    const Case cases[] = {
        {"palette of three 1-bit samples", pictures::WriteTiff(packed)},
        {"strip past the end", past_end},
        {"strip running over the end", over_end},
        {"16-bit samples", pictures::WriteTiff(sixteen)},
        {"4-bit grey", pictures::WriteTiff(four)},
        {"cut before the directory", Bytes(good.begin(), good.begin() + 20)},
        {"header only", Bytes(good.begin(), good.begin() + 8)},
        {"not a TIFF", Bytes(64, 0x49)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugCapture capture;
        EXPECT_FALSE(LoadTiffToDib(c.file.data(), c.file.size()));
    }
    EXPECT_FALSE(LoadTiffToDib(nullptr, 0));
}

}  // namespace
}  // namespace nesu::DxDraw
