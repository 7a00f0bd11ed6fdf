// LoadPng over every colour type and depth, with and without tRNS and
// interlacing, through to the 32-bit pixels of an image; and damaged files.
#include "dxdraw/image/png_decoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>

#include "dxdraw/image/image.h"
#include "lib/debug.h"
#include "tools/picture_writers/picture_writers.h"

namespace nesu::DxDraw {
namespace {

using pictures::Bytes;
using pictures::PngPicture;

// Reads one surface pixel as 0xTTRRGGBB, where the top byte is transparency: 0 is opaque and 255
// invisible. The copy avoids reading a byte pointer as an integer; x and y must lie inside the
// image.
uint32_t PixelAt(const DxImage& image, int x, int y) {
    uint32_t v;
    std::memcpy(&v, image.GetPixelAddress(x, y), 4);
    return v;
}

// One picture with what it must become at two stages: the packed DIB that LoadPng returns, and the
// surface pixels made from that DIB. The top byte of an expected pixel is 255 minus the PNG's
// alpha, so alpha 100 gives 0x9B.
struct PngCase {
    const char* name;
    PngPicture picture;   // 2 x 2 pictures
    uint16_t dib_bits;    // bit count of the packed DIB
    uint32_t dib_colors;  // its colour table entries
    uint32_t expect[4];   // surface pixels: top-left, top-right, bottom-left, bottom-right
};

// The rows are packed as PNG stores them, each starting on a new byte. At 2 bits 0x1B holds 0, 1,
// 2, 3 from the high bits down, and a picture 2 pixels wide uses just 0 and 1.
PngPicture Picture(int color_type, int depth, Bytes rows, Bytes palette = {}, Bytes trns_alpha = {},
                   std::vector<uint16_t> trns_value = {}) {
    return PngPicture{2,
                      2,
                      color_type,
                      depth,
                      false,
                      std::move(rows),
                      std::move(palette),
                      std::move(trns_alpha),
                      std::move(trns_value)};
}

// Takes each case through the loader and then through CreateFromDib. Transparency of either kind,
// tRNS or an alpha channel, is expected to give a 32-bit DIB without a colour table; opaque grey
// and palette pictures keep a table, and 16-bit samples lose their low byte.
TEST(PngDecoderTest, EveryColourTypeAndDepth) {
    // Four entries: red, green, blue and (9, 8, 7). Entries beyond a shorter tRNS list are opaque:
    // with {0, 128, 7} the indices 1, 2, 3, 0 get the top bytes 0x7F, 0xF8, 0x00 and 0xFF.
    const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7};
    // A tRNS key is compared with the raw sample, before scaling: at 4 bits the key 3 matches the
    // sample 3, which comes out as 0x33 with top byte 0xFF. The 1-bit and 4-bit cases without tRNS
    // expect pixels of 0 even though their DIB has a colour table.
    const PngCase cases[] = {
        {"truecolour 8",
         Picture(PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5, 6}),
         24,
         0,
         {0x000A141E, 0x0028323C, 0x00010203, 0x00040506}},
        {"truecolour 16 keeps the high bytes",
         Picture(PNG_COLOR_TYPE_RGB, 16,
                 {10, 99, 20, 99, 30, 99, 40, 0, 50, 0, 60, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 255}),
         24,
         0,
         {0x000A141E, 0x0028323C, 0x00010203, 0x00040506}},
        {"truecolour with tRNS",
         Picture(PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60, 1, 2, 3, 10, 20, 30}, {}, {}, {10, 20, 30}),
         32,
         0,
         {0xFF0A141E, 0x0028323C, 0x00010203, 0xFF0A141E}},
        {"truecolour with alpha",
         Picture(PNG_COLOR_TYPE_RGB_ALPHA, 8, {10, 20, 30, 255, 40, 50, 60, 0, 1, 2, 3, 100, 4, 5, 6, 254}),
         32,
         0,
         {0x000A141E, 0xFF28323C, 0x9B010203, 0x01040506}},
        {"truecolour with alpha 16",
         Picture(PNG_COLOR_TYPE_RGB_ALPHA, 16, {10, 0, 20, 0, 30, 0, 255, 255, 40, 0, 50, 0, 60, 0, 0,   0,
                                                1,  0, 2,  0, 3,  0, 100, 0,   4,  0, 5,  0, 6,  0, 254, 0}),
         32,
         0,
         {0x000A141E, 0xFF28323C, 0x9B010203, 0x01040506}},
        {"grey 8",
         Picture(PNG_COLOR_TYPE_GRAY, 8, {77, 0, 255, 128}),
         8,
         256,
         {0x004D4D4D, 0x00000000, 0x00FFFFFF, 0x00808080}},
        {"grey 2 has four levels",
         Picture(PNG_COLOR_TYPE_GRAY, 2, {0x1B, 0xE4}),
         8,
         4,
         {0x00000000, 0x00555555, 0x00FFFFFF, 0x00AAAAAA}},
        {"grey 16 takes the 8-bit ramp",
         Picture(PNG_COLOR_TYPE_GRAY, 16, {0x80, 0x00, 0xFF, 0xFF, 0x01, 0x99, 0, 0}),
         8,
         256,
         {0x00808080, 0x00FFFFFF, 0x00010101, 0x00000000}},
        {"grey 1 loads black", Picture(PNG_COLOR_TYPE_GRAY, 1, {0xC0, 0x40}), 1, 2, {0, 0, 0, 0}},
        {"grey 4 loads black", Picture(PNG_COLOR_TYPE_GRAY, 4, {0xFF, 0x12}), 4, 16, {0, 0, 0, 0}},
        {"grey with tRNS",
         Picture(PNG_COLOR_TYPE_GRAY, 8, {77, 5, 255, 5}, {}, {}, {5}),
         32,
         0,
         {0x004D4D4D, 0xFF050505, 0x00FFFFFF, 0xFF050505}},
        {"grey 4 with tRNS",
         Picture(PNG_COLOR_TYPE_GRAY, 4, {0xF3, 0x03}, {}, {}, {3}),
         32,
         0,
         {0x00FFFFFF, 0xFF333333, 0x00000000, 0xFF333333}},
        {"grey with alpha",
         Picture(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {77, 255, 10, 0, 20, 128, 30, 1}),
         32,
         0,
         {0x004D4D4D, 0xFF0A0A0A, 0x7F141414, 0xFE1E1E1E}},
        {"palette 8",
         Picture(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3}, palette),
         8,
         4,
         {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00090807}},
        {"palette 2",
         Picture(PNG_COLOR_TYPE_PALETTE, 2, {0x10, 0xB0}, palette),
         8,
         4,
         {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00090807}},
        {"palette 4 loads black", Picture(PNG_COLOR_TYPE_PALETTE, 4, {0x12, 0x30}, palette), 4, 4, {0, 0, 0, 0}},
        {"palette 1 loads black",
         Picture(PNG_COLOR_TYPE_PALETTE, 1, {0x80, 0x40}, {1, 2, 3, 4, 5, 6}),
         1,
         2,
         {0, 0, 0, 0}},
        {"palette 4 with tRNS",
         Picture(PNG_COLOR_TYPE_PALETTE, 4, {0x12, 0x30}, palette, {0, 128, 7}),
         32,
         0,
         {0x7F00FF00, 0xF80000FF, 0x00090807, 0xFFFF0000}},
        {"palette with tRNS",
         Picture(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3}, palette, {0, 128}),
         32,
         0,
         {0xFFFF0000, 0x7F00FF00, 0x000000FF, 0x00090807}},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = pictures::WritePng(c.picture);
        PackedDib dib = LoadPng(file.data(), file.size());
        // The header and data are read next, so an empty result has to end the test here.
        ASSERT_TRUE(dib);
        const BITMAPINFOHEADER h = dib.header();
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 2);
        // A positive height means a DIB stored bottom row first, while pixel (0, 0) below is the
        // top row of the PNG; the checks therefore also catch a picture turned upside down.
        EXPECT_EQ(h.biHeight, 2);
        EXPECT_EQ(h.biBitCount, c.dib_bits);
        EXPECT_EQ(h.biClrUsed, c.dib_colors);
        DxImage image(32);
        ASSERT_EQ(image.CreateFromDib(dib.data(), dib.size()), 1);
        EXPECT_EQ(PixelAt(image, 0, 0), c.expect[0]);
        EXPECT_EQ(PixelAt(image, 1, 0), c.expect[1]);
        EXPECT_EQ(PixelAt(image, 0, 1), c.expect[2]);
        EXPECT_EQ(PixelAt(image, 1, 1), c.expect[3]);
    }
}

// Writes the same pixels twice, plain and interlaced, and requires equal surfaces. At 11 x 9 the
// picture is larger than one 8 x 8 Adam7 block and no multiple of it, so all seven passes hold
// pixels and the edge blocks are incomplete.
TEST(PngDecoderTest, InterlacedPicturesDecodeLikePlainOnes) {
    for (int color_type : {PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_PALETTE}) {
        SCOPED_TRACE(color_type);
        PngPicture picture;
        picture.width = 11;
        picture.height = 9;
        picture.color_type = color_type;
        const int channels = color_type == PNG_COLOR_TYPE_PALETTE ? 1 : 4;
        // The values run 0, 1, 2, 0, 1, 2, which keeps palette indices inside the three colours
        // set below. A row of 11 or 44 values isn't a multiple of 3, so neighbouring rows differ
        // and a misplaced row shows.
        for (int i = 0; i < 11 * 9 * channels; ++i) picture.rows.push_back(static_cast<uint8_t>(i * 7 % 3));
        if (color_type == PNG_COLOR_TYPE_PALETTE) picture.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        DxImage plain(32), interlaced(32);
        const Bytes a = pictures::WritePng(picture);
        picture.interlaced = true;
        const Bytes b = pictures::WritePng(picture);
        // Equal files would mean that the interlace flag had no effect and that the comparison
        // below proved nothing.
        ASSERT_NE(a, b);
        ASSERT_EQ(plain.LoadFromMemory(a.data(), a.size()), 1);
        ASSERT_EQ(interlaced.LoadFromMemory(b.data(), b.size()), 1);
        // The sizes must agree first, since memcmp reads the plain image's byte count from both
        // buffers.
        ASSERT_EQ(plain.GetPixelBytes(), interlaced.GetPixelBytes());
        EXPECT_EQ(std::memcmp(plain.GetPixels(), interlaced.GetPixels(), plain.GetPixelBytes()), 0);
    }
}

// Replaces the CRC of the chunk that starts at `chunk` (its length field).
void FixCrc(Bytes& file, size_t chunk) {
    // The length is big-endian and counts only the data, while the CRC covers the 4-byte type as
    // well and is stored after the data. For IHDR at byte 8 the length is 13, the CRC runs over
    // bytes 12 to 28 and is stored at 29.
    const uint32_t length =
        static_cast<uint32_t>(file[chunk] << 24 | file[chunk + 1] << 16 | file[chunk + 2] << 8 | file[chunk + 3]);
    const uLong crc = crc32(0, file.data() + chunk + 4, 4 + length);
    for (int i = 0; i < 4; ++i) file[chunk + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

// Each damaged file must be refused by LoadPng and by the image that loads through it, with
// libpng's message in the debug output.
TEST(PngDecoderTest, DamagedFilesAreRefused) {
    const Bytes palette = {255, 0, 0, 0, 255, 0};
    const Bytes good = pictures::WritePng(Picture(PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5, 6}));
    Bytes bad_crc = good;
    // The file ends with a 12-byte IEND chunk, and the 4 bytes before it are the CRC of the image
    // data. The byte 20 from the end is thus the first of the last four data bytes, and changing
    // it breaks that CRC.
    bad_crc[good.size() - 20] ^= 0x55;  // inside the image data
    Bytes huge = good;                  // IHDR width 16385, with a good CRC
    // The width is big-endian at bytes 16 to 19: 0x00004001 is 16385.
    huge[16] = 0;
    huge[17] = 0;
    huge[18] = 0x40;
    huge[19] = 0x01;
    // Without a matching CRC the file would be refused for its checksum and the width would never
    // be tested.
    FixCrc(huge, 8);
    struct Case {
        const char* name;
        Bytes file;
    };
    // The palette has two colours, so 0 and 1 are the valid indices; the first three cases use 2,
    // 5 and 9, the last as the low half of 0x19. The header cut at 20 bytes ends right after the
    // width.
    const Case cases[] = {
        {"index beyond the palette", pictures::WritePng(Picture(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 0}, palette))},
        {"index beyond the palette with tRNS",
         pictures::WritePng(Picture(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 1, 5}, palette, {0, 100}))},
        {"index beyond the palette at 4 bits",
         pictures::WritePng(Picture(PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x10 | 9}, palette))},
        {"cut in the image data", Bytes(good.begin(), good.end() - 20)},
        {"cut in the header", Bytes(good.begin(), good.begin() + 20)},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"damaged image data", bad_crc},
        {"wider than 16384", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened before both loads, so the text checked at the end holds the output of either one.
        DebugCapture capture;
        EXPECT_FALSE(LoadPng(c.file.data(), c.file.size()));
        DxImage image(32);
        EXPECT_EQ(image.LoadFromMemory(c.file.data(), c.file.size()), 0);
        // The library's complaint reaches the debug output, not a box.
        EXPECT_NE(capture.text().find(u"libpng"), std::u16string::npos) << capture.text().size();
    }
    // No data at all gives an empty result too.
    EXPECT_FALSE(LoadPng(nullptr, 0));
}

}  // namespace
}  // namespace nesu::DxDraw
