// DxImage: creation and pixel addressing, the packed-DIB conversion with its
// checks, BMP files of every depth, the BMP writers and the drawing context.
#include "dxdraw/image/image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "dxdraw/image/dib_section.h"
#include "dxdraw/image/draw_context.h"
#include "lib/debug.h"
#include "lib/text.h"
#include "tools/picture_writers/picture_writers.h"

namespace nesu::DxDraw {
namespace {

using pictures::Bytes;

// Reads one pixel of a 32-bit image as a whole word, in the host's byte order. The expected words
// here fit a little-endian host: blue in the lowest byte, then green, red and transparency, so
// 0x80040506 is red 4, green 5, blue 6 at transparency 0x80. Four bytes are copied whatever the
// image's depth, so 8-bit images are compared through GetPixelAddress instead.
uint32_t PixelAt(const DxImage& image, int x, int y) {
    uint32_t v;
    std::memcpy(&v, image.GetPixelAddress(x, y), 4);
    return v;
}

// A positive height stores the bottom row first and gives a negative pitch; a negative height
// stores the top row first and gives a positive one. GetPixelAddress hides the difference, but
// code that walks GetPixels() directly has to heed it.
TEST(DxImageTest, CreateLaysRowsOutBottomUp) {
    DxImage image(32);
    ASSERT_EQ(image.Create(3, 2), 1);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetRowBytes(), 12u);
    EXPECT_EQ(image.GetPitch(), -12);
    EXPECT_EQ(image.GetBitCount(), 32u);
    // Pixel (0, 0) is in the last stored row; the pitch steps one row down.
    EXPECT_EQ(image.GetPixelAddress(0, 0), image.GetPixels() + 12);
    // Row 1 is the bottom row and so the first one stored: 2 pixels of 4 bytes give offset 8.
    EXPECT_EQ(image.GetPixelAddress(2, 1), image.GetPixels() + 8);
    EXPECT_EQ(image.GetPixelAddress(1, 0) + image.GetPitch(), image.GetPixelAddress(1, 1));
    for (size_t i = 0; i < image.GetPixelBytes(); ++i) ASSERT_EQ(image.GetPixels()[i], 0);

    DxImage down(32);
    ASSERT_EQ(down.Create(3, -2), 1);
    EXPECT_EQ(down.GetPitch(), 12);
    EXPECT_EQ(down.GetRowCount(), 2);
    // With the top row stored first, pixel (1, 1) lies one 12-byte row plus one 4-byte pixel in,
    // at offset 16. GetRowCount has no sign even though the height passed was -2.
    EXPECT_EQ(down.GetPixelAddress(1, 1), down.GetPixels() + 16);
}

// Letting a buffer go keeps its block for a later request. Allocate has to clear such a block
// while AllocateForOverwrite may hand it out as it is, so the 0xAB and 0xCD fills make any old
// content show up.
TEST(PixelBufferTest, ALargeBlockLetGoServesTheNextAskAndIsZeroedWhenAskedTo) {
    // A size no other picture has, so that the kept block is this one.
    constexpr size_t kSize = (size_t{1} << 20) + 4096 * 7 + 12;
    PixelBuffer first;
    ASSERT_TRUE(first.AllocateForOverwrite(kSize));
    std::memset(first.data(), 0xAB, kSize);
    // Kept only to compare addresses after Reset; it is never read through, since the block no
    // longer belongs to this buffer.
    const uint8_t* block = first.data();
    first.Reset();
    PixelBuffer second;
    ASSERT_TRUE(second.Allocate(kSize));
    // This proves the block was reused. Without it the zero check below could pass merely because
    // fresh memory was handed out.
    EXPECT_EQ(second.data(), block);
    EXPECT_EQ(second.size(), kSize);
    for (size_t i = 0; i < kSize; ++i) ASSERT_EQ(second.data()[i], 0) << i;
    // An image made over kept memory starts as black as a new one.
    std::memset(second.data(), 0xCD, kSize);
    second.Reset();
    DxImage image(32);
    // 1024 by 263 pixels of 4 bytes are 1,077,248 bytes, 12 fewer than kSize, so the block just
    // let go is big enough for this image.
    ASSERT_EQ(image.Create(1024, 256 + 7), 1);
    for (size_t i = 0; i < image.GetPixelBytes(); ++i) ASSERT_EQ(image.GetPixels()[i], 0) << i;
}

// The order matters: the 7 MiB block is let go first, then the 48 MiB one, and only then is the
// smaller size asked for again. If letting the huge block go pushed out the kept ones, the last
// request would not find its 0xAB bytes.
TEST(PixelBufferTest, ABlockLargerThanAllThatIsKeptIsFreedAndTheKeptBlocksStay) {
    // Sizes no other picture has, so that the kept block is this one; it is
    // known by what was written into it (fresh memory is zero).
    constexpr size_t kSize = (size_t{7} << 20) + 12;
    PixelBuffer kept;
    ASSERT_TRUE(kept.AllocateForOverwrite(kSize));
    std::memset(kept.data(), 0xAB, kSize);
    kept.Reset();
    PixelBuffer huge;
    ASSERT_TRUE(huge.AllocateForOverwrite((size_t{48} << 20) + 12));
    huge.Reset();
    PixelBuffer again;
    // AllocateForOverwrite is needed here, because Allocate would clear the block and wipe the
    // mark that identifies it.
    ASSERT_TRUE(again.AllocateForOverwrite(kSize));
    EXPECT_EQ(again.data()[0], 0xAB);
    EXPECT_EQ(again.data()[kSize - 1], 0xAB);
}

// Rows are padded to a multiple of 4 bytes, so 5 one-byte pixels take 8. Pixel (4, 3) is in the
// bottom row, which is stored first, hence the plain offset of 4.
TEST(DxImageTest, EightBitImagesHaveAGreyRampAndPaddedRows) {
    DxImage glyphs(8);
    ASSERT_EQ(glyphs.Create(5, 4), 1);
    EXPECT_EQ(glyphs.GetRowBytes(), 8u);
    ASSERT_EQ(glyphs.GetColorTable().size(), 256u);
    EXPECT_EQ(glyphs.GetColorTable()[200].rgbRed, 200);
    EXPECT_EQ(glyphs.GetColorTable()[200].rgbBlue, 200);
    EXPECT_EQ(glyphs.GetPixelAddress(4, 3), glyphs.GetPixels() + 4);
}

TEST(DxImageTest, CreateRefusesSizesItCannotMake) {
    // Each side may be at most 16384. A negative height is a row order, and its limit applies to
    // the magnitude; a negative width has no such meaning and is refused.
    const int sizes[][2] = {{0, 5}, {5, 0}, {-3, 5}, {16385, 1}, {1, 16385}, {1, -16385}};
    for (const auto& s : sizes) {
        DxImage image(32);
        EXPECT_EQ(image.Create(s[0], s[1]), 0) << s[0] << "x" << s[1];
        EXPECT_FALSE(image.HasPixels());
        // A refused Create leaves the image empty rather than half described: the size and pitch
        // read 0 and no drawing context is handed out.
        EXPECT_EQ(image.GetWidth(), 0);
        EXPECT_EQ(image.GetPitch(), 0);
        EXPECT_EQ(image.GetDC(), nullptr);
    }
    // The constructor takes a depth of 24 without complaint; it is Create that reports the
    // unsupported depth.
    DxImage odd(24);
    EXPECT_EQ(odd.Create(4, 4), 0);
}

// A packed DIB: header, table, rows.
Bytes PackedDibBytes(int32_t width, int32_t height, uint16_t bits, const Bytes& table, const Bytes& rows,
                     uint32_t colors_used = 0, uint32_t header_size = 40, uint32_t compression = 0) {
    // The header fields go in as given and are not matched against the table and rows, which lets
    // the tests below build headers that contradict their data.
    pictures::BmpPicture picture{width, height, bits, compression, colors_used, header_size, table, rows};
    Bytes bmp = pictures::WriteBmp(picture);
    // A BMP file is a 14-byte file header followed by a packed DIB, so dropping those bytes leaves
    // the form CreateFromDib takes.
    return Bytes(bmp.begin() + 14, bmp.end());
}

// The rows start at the bottom while the expected words start at the top, so the second half of
// each row list yields the first two words. In the 8-bit case the stored rows hold indices 1, 0
// and then 0, 1; the top-left pixel is therefore index 0, bytes 1, 2, 3, which becomes 0x00030201.
TEST(DxImageTest, CreateFromDibConvertsEachDepth) {
    struct Case {
        const char* name;
        uint16_t bits;
        Bytes table;
        Bytes rows;          // bottom row first
        uint32_t expect[4];  // top-left, top-right, bottom-left, bottom-right
    };
    const Case cases[] = {
        {"8-bit",
         8,
         {1, 2, 3, 0, 10, 20, 30, 0},
         {1, 0, 0, 0, 0, 1, 0, 0},
         {0x00030201, 0x001E140A, 0x001E140A, 0x00030201}},
        // 0x7FFF is white, 0x8000 black and invisible; 5-bit 16 -> 128, 17 -> 137, 1 -> 9.
        {"16-bit",
         16,
         {},
         {0xFF, 0x7F, 0x00, 0x80, 0x10, 0x44, 0x01, 0x00},
         {0x00890080, 0x00000009, 0x00FFFFFF, 0xFF000000}},
        {"24-bit",
         24,
         {},
         {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0},
         {0x00090807, 0x000C0B0A, 0x00030201, 0x00060504}},
        // The file's fourth byte is an opacity: 255 opaque, 0 invisible.
        {"32-bit",
         32,
         {},
         {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 1},
         {0x7F090807, 0xFE0C0B0A, 0x00030201, 0xFF060504}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A colour table entry takes 4 bytes, so the 8-byte table holds 2 colours; the deeper
        // formats have no table and pass 0.
        const auto colors = static_cast<uint32_t>(c.table.size() / 4);
        Bytes dib = PackedDibBytes(2, 2, c.bits, c.table, c.rows, colors);
        // The same bitmap as a packed DIB and as a BMP file.
        DxImage image(32), file(32);
        ASSERT_EQ(image.CreateFromDib(dib.data(), dib.size()), 1);
        const Bytes bmp = pictures::WriteBmp({2, 2, c.bits, 0, colors, 40, c.table, c.rows});
        ASSERT_EQ(file.LoadFromMemory(bmp.data(), bmp.size()), 1);
        for (const DxImage* i : {&image, &file}) {
            EXPECT_EQ(PixelAt(*i, 0, 0), c.expect[0]);
            EXPECT_EQ(PixelAt(*i, 1, 0), c.expect[1]);
            EXPECT_EQ(PixelAt(*i, 0, 1), c.expect[2]);
            EXPECT_EQ(PixelAt(*i, 1, 1), c.expect[3]);
        }
    }
}

// The widening is not the common one that repeats the top bits, which would turn 16 into 132 and
// 17 into 140. Here 16 becomes 128 and 17 becomes 136 + 1 = 137, and a changed formula would shift
// the colours of 16-bit pictures.
TEST(DxImageTest, SixteenBitChannelsExpandFiveBitsToEight) {
    // Blue 16, green 17, red 1 in one pixel.
    const uint16_t v = 16 | 17 << 5 | 1 << 10;
    // The word is 0x0630 and is stored low byte first, 0x30 then 0x06. Two zero bytes pad the row
    // to 4.
    Bytes dib = PackedDibBytes(1, 1, 16, {}, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), 0, 0});
    DxImage image(32);
    ASSERT_EQ(image.CreateFromDib(dib.data(), dib.size()), 1);
    EXPECT_EQ(PixelAt(image, 0, 0), 0x00098980u);  // red 9, green 137, blue 128
}

// The negative height in the header only says that the top row is stored first. The image reports
// its height as 2, and the first stored row is found at y 0.
TEST(DxImageTest, TopDownDibKeepsItsRowOrder) {
    Bytes dib = PackedDibBytes(1, -2, 24, {}, {1, 2, 3, 0, 4, 5, 6, 0});
    DxImage image(32);
    ASSERT_EQ(image.CreateFromDib(dib.data(), dib.size()), 1);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(PixelAt(image, 0, 0), 0x00030201u);
    EXPECT_EQ(PixelAt(image, 0, 1), 0x00060504u);
}

// The header block carries no rows here; they come through the second pointer with a size of their
// own.
TEST(DxImageTest, CreateFromDibTakesPixelsGivenApart) {
    Bytes header = PackedDibBytes(1, 1, 24, {}, {});
    const uint8_t rows[4] = {9, 8, 7, 0};
    DxImage image(32);
    ASSERT_EQ(image.CreateFromDib(header.data(), header.size(), rows, sizeof rows), 1);
    EXPECT_EQ(PixelAt(image, 0, 0), 0x00070809u);
    // The pixel itself needs only 3 bytes, but a stored row is padded to 4, so a size of 3 counts
    // as too short.
    EXPECT_EQ(image.CreateFromDib(header.data(), header.size(), rows, 3), 0);
}

// These depths are accepted but not converted: the image gets the right size and stays black. The
// table and rows are all 0xFF, so any pixel that was converted after all would show up.
TEST(DxImageTest, LowAndUnusualDepthsLoadAsBlack) {
    for (uint16_t bits : {1, 4, 2, 12, 48}) {
        SCOPED_TRACE(bits);
        // A full table has 2^bits entries of 4 bytes, for instance 4 << 4 = 64 bytes for 16
        // colours. Depths above 8 have none. The colour count in the header stays 0, which stands
        // for the full table.
        Bytes table(bits <= 4 ? 4u << bits : 0, 0xFF);
        Bytes dib = PackedDibBytes(3, 2, bits, table, Bytes(64, 0xFF));
        DxImage image(32);
        ASSERT_EQ(image.CreateFromDib(dib.data(), dib.size()), 1);
        EXPECT_EQ(image.GetWidth(), 3);
        EXPECT_EQ(image.GetRowCount(), 2);
        for (size_t i = 0; i < image.GetPixelBytes(); ++i) ASSERT_EQ(image.GetPixels()[i], 0);
    }
}

// The cases cover each part in turn: header size, compression, colour count, table, sides and row
// data. Two are easy to miss. An index must have a colour, so index 2 is refused with a table of
// 2; and in "huge sides" a single row would need more bytes than 32 bits can count.
TEST(DxImageTest, CreateFromDibRefusesBadHeadersAndShortData) {
    const Bytes eight_rows = {0, 1, 0, 0};
    const Bytes table = {1, 2, 3, 0, 4, 5, 6, 0};
    struct Case {
        const char* name;
        Bytes dib;
        size_t cut;  // bytes taken off the end
    };
    const Case cases[] = {
        {"header size below 40", PackedDibBytes(2, 1, 8, table, eight_rows, 2, 39), 0},
        {"header size past the data", PackedDibBytes(1, 1, 24, {}, {}, 0, 400), 0},
        {"run-length rows", PackedDibBytes(2, 1, 8, table, eight_rows, 2, 40, 1), 0},
        {"bit fields without their masks", PackedDibBytes(1, 1, 32, {}, Bytes(4, 0), 0, 40, 3), 0},
        {"more than 256 colours", PackedDibBytes(1, 1, 8, Bytes(4 * 257, 0), {0, 0, 0, 0}, 257), 0},
        {"index without a colour", PackedDibBytes(2, 1, 8, table, {0, 2, 0, 0}, 2), 0},
        {"table past the data", PackedDibBytes(1, 1, 8, {}, {}, 200), 0},
        {"zero width", PackedDibBytes(0, 1, 24, {}, Bytes(4, 0)), 0},
        {"zero height", PackedDibBytes(1, 0, 24, {}, {}), 0},
        {"width above 16384", PackedDibBytes(16385, 1, 24, {}, {}), 0},
        {"height below -16384", PackedDibBytes(1, -16385, 24, {}, {}), 0},
        {"huge sides", PackedDibBytes(0x7FFFFFFF, 0x7FFFFFFF, 32, {}, {}), 0},
        {"one row short", PackedDibBytes(1, 2, 24, {}, Bytes(8, 0)), 1},
        {"no header", Bytes(39, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxImage image(32);
        // The cut lowers only the size passed in. "One row short" needs two padded rows of 4 bytes
        // and is offered 7.
        EXPECT_EQ(image.CreateFromDib(c.dib.data(), c.dib.size() - c.cut), 0);
        EXPECT_FALSE(image.HasPixels());
    }
    // The 8-bit table of a larger header starts behind that header.
    Bytes v5 = PackedDibBytes(2, 1, 8, table, {1, 0, 0, 0}, 2, 124);
    DxImage image(32);
    ASSERT_EQ(image.CreateFromDib(v5.data(), v5.size()), 1);
    // The left pixel has index 1, bytes 4, 5, 6. Looking for the table at offset 40 instead of 124
    // would pick up header fields as colours.
    EXPECT_EQ(PixelAt(image, 0, 0), 0x00060504u);
    // Only 32-bit images convert.
    DxImage glyphs(8);
    // The same bytes were accepted just above, so the refusal comes from the depth of the image
    // alone.
    EXPECT_EQ(glyphs.CreateFromDib(v5.data(), v5.size()), 0);
}

// Little-endian 32-bit words as bytes.
Bytes Words(std::initializer_list<uint32_t> words) {
    // Shifting the bytes out keeps the result little-endian, as BMP files need, whatever the byte
    // order of the host.
    Bytes b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}

// Bit fields are accepted only when their masks describe the layout that plain rows already have,
// so no general mask decoding takes place. Even the common 5-6-5 layout is refused rather than
// shown in wrong colours.
TEST(DxImageTest, BitFieldsWithThePlainMasksLoadLikePlainRows) {
    const Bytes rows16 = {0xFF, 0x7F, 0x00, 0x80, 0x10, 0x44, 0x01, 0x00};
    const Bytes rows32 = {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 1};
    // A BMP file with BI_BITFIELDS (3): the masks behind a 40-byte header,
    // or inside a larger header (red, green, blue at 40, alpha at 52).
    auto file = [](uint16_t bits, const Bytes& rows, uint32_t header, std::initializer_list<uint32_t> masks) {
        // Behind a 40-byte header the masks sit where a colour table would, so they are passed as
        // the table.
        if (header == 40) return pictures::WriteBmp({2, 2, bits, 3, 0, 40, Words(masks), rows});
        Bytes f = pictures::WriteBmp({2, 2, bits, 3, 0, header, {}, rows});
        const Bytes m = Words(masks);
        // The masks overwrite the header's own fields, counted past the 14-byte file header. Four
        // masks end at 40 + 16 = 56, just the size of the smallest larger header used here; a
        // shorter header would have its rows overwritten.
        std::copy(m.begin(), m.end(), f.begin() + 14 + 40);
        return f;
    };
    struct Case {
        const char* name;
        Bytes bitfields;
        Bytes plain;  // the same picture as BI_RGB; empty: refused
    };
    const Bytes plain16 = pictures::WriteBmp({2, 2, 16, 0, 0, 40, {}, rows16});
    const Bytes plain32 = pictures::WriteBmp({2, 2, 32, 0, 0, 40, {}, rows32});
    const Bytes bitfields32 = file(32, rows32, 40, {0xFF0000, 0xFF00, 0xFF});
    // An alpha mask of 0 does not switch transparency off. Those files must still equal the plain
    // ones, where the top bit of a 16-bit pixel and the fourth byte of a 32-bit pixel count.
    // Otherwise only the usual alpha position is accepted: 0x8000, or 0xFF000000.
    const Case cases[] = {
        {"16-bit 5-5-5 behind the header", file(16, rows16, 40, {0x7C00, 0x03E0, 0x001F}), plain16},
        {"16-bit 5-5-5 in a V4 header", file(16, rows16, 108, {0x7C00, 0x03E0, 0x001F, 0x8000}), plain16},
        {"16-bit 5-5-5 in a V5 header without alpha", file(16, rows16, 124, {0x7C00, 0x03E0, 0x001F, 0}), plain16},
        {"32-bit 8-8-8 behind the header", bitfields32, plain32},
        {"32-bit 8-8-8 in a V3 header", file(32, rows32, 56, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), plain32},
        {"32-bit 8-8-8 in a V5 header", file(32, rows32, 124, {0xFF0000, 0xFF00, 0xFF, 0}), plain32},
        {"16-bit 5-6-5", file(16, rows16, 40, {0xF800, 0x07E0, 0x001F}), {}},
        {"32-bit blue and red swapped", file(32, rows32, 40, {0xFF, 0xFF00, 0xFF0000}), {}},
        {"32-bit with alpha in the low byte", file(32, rows32, 124, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}), {}},
        {"16-bit with another alpha mask", file(16, rows16, 108, {0x7C00, 0x03E0, 0x001F, 0x0001}), {}},
        {"24-bit bit fields", file(24, Bytes(16, 1), 40, {0xFF0000, 0xFF00, 0xFF}), {}},
        {"masks cut off", Bytes(bitfields32.begin(), bitfields32.begin() + 14 + 40 + 8), {}},
        {"run-length 8-bit", pictures::WriteBmp({2, 2, 8, 1, 2, 40, Bytes(8, 0), Bytes(8, 0)}), {}},
        {"run-length 4-bit", pictures::WriteBmp({2, 2, 4, 2, 2, 40, Bytes(8, 0), Bytes(8, 0)}), {}},
        {"embedded JPEG", pictures::WriteBmp({2, 2, 24, 4, 0, 40, {}, Bytes(16, 0)}), {}},
        {"embedded PNG", pictures::WriteBmp({2, 2, 24, 5, 0, 40, {}, Bytes(16, 0)}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxImage image(32);
        const int result = image.LoadFromMemory(c.bitfields.data(), c.bitfields.size());
        if (c.plain.empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(image.HasPixels());
            // A refused file has no picture to compare, so the case ends here.
            continue;
        }
        ASSERT_EQ(result, 1);
        DxImage plain(32);
        // These rows are the ones whose exact words are checked in CreateFromDibConvertsEachDepth,
        // so matching the plain file is enough.
        ASSERT_EQ(plain.LoadFromMemory(c.plain.data(), c.plain.size()), 1);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(PixelAt(image, x, y), PixelAt(plain, x, y)) << x << "," << y;
    }
}

TEST(DxImageTest, LoadFromMemoryChoosesTheDecoderBySignature) {
    Bytes bmp = pictures::WriteBmp({2, 1, 24, 0, 0, 40, {}, {1, 2, 3, 4, 5, 6, 0, 0}});
    DxImage image(32);
    ASSERT_EQ(image.LoadFromMemory(bmp.data(), bmp.size()), 1);
    EXPECT_EQ(PixelAt(image, 1, 0), 0x00060504u);

    // The three sample bytes are red, green, blue here, while a BMP stores blue first; 10, 20, 30
    // thus reads 0x000A141E. The image still holds the BMP picture, which this load replaces.
    Bytes png = pictures::WritePng({1, 1, 2, 8, false, {10, 20, 30}, {}, {}, {}});
    ASSERT_EQ(image.LoadFromMemory(png.data(), png.size()), 1);
    EXPECT_EQ(PixelAt(image, 0, 0), 0x000A141Eu);
    {
        // Byte 0 is not part of the choice: the bytes go to libpng, which
        // refuses them and says why on the debug output.
        DebugCapture capture;
        png[0] = 'x';
        EXPECT_EQ(image.LoadFromMemory(png.data(), png.size()), 0);
        EXPECT_NE(capture.text().find(u"libpng error"), std::u16string::npos);
    }

    // The first string has "BM" only from byte 1 on, which does not make it a BMP, and "B" is half
    // a signature.
    const std::string others[] = {"HBM\x01xxxxxxxxxxxxxxxxxxxxxxx", "GIF89a", "", "B"};
    for (const std::string& s : others) EXPECT_EQ(image.LoadFromMemory(s.data(), s.size()), 0) << s;
    // The signature is intact, but 13 bytes are one short of the file header.
    Bytes short_bmp(bmp.begin(), bmp.begin() + 13);
    EXPECT_EQ(image.LoadFromMemory(short_bmp.data(), short_bmp.size()), 0);

    DxImage glyphs(8);
    EXPECT_EQ(glyphs.LoadFromMemory(bmp.data(), bmp.size()), 0);
}

// Gives each test a directory of its own, made before it and removed with everything in it
// afterwards. The process id and the test name in its path keep tests that run at the same time
// apart.
class DxImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("nesu_image_test_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::u16string Path(const std::string& name) { return Utf8ToUtf16((dir_ / name).string()); }
    // A file that cannot be opened gives an empty result and no error, so callers assert the size
    // before they index into the bytes.
    Bytes Read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path dir_;
};

TEST_F(DxImageFileTest, SavedBmpsHoldTheStoredRowsAndLoadBack) {
    DxImage image(32);
    ASSERT_EQ(image.Create(3, 2), 1);
    // Indexed [y][x] with the top row first. The top bytes 0x80, 0xFF and 0x01 are there to show
    // what each format does with transparency.
    const uint32_t pixels[2][3] = {{0x00010203, 0x80040506, 0xFF070809}, {0x000A0B0C, 0x010D0E0F, 0x00101112}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) std::memcpy(image.GetPixelAddress(x, y), &pixels[y][x], 4);

    ASSERT_EQ(image.SaveBMP24(Path("a24.bmp")), 1);
    Bytes f24 = Read("a24.bmp");
    // The headers take 14 + 40 = 54 bytes. A row of 3 pixels is 9 bytes padded to 12, which
    // happens to equal the unpadded 32-bit row below.
    ASSERT_EQ(f24.size(), 54u + 2 * 12);
    EXPECT_EQ(f24[0], 'B');
    EXPECT_EQ(f24[10], 54);
    EXPECT_EQ(f24[28], 24);
    // The bottom row comes first, blue-green-red with zero padding.
    const Bytes bottom = {0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0};
    EXPECT_EQ(Bytes(f24.begin() + 54, f24.begin() + 66), bottom);

    ASSERT_EQ(image.SaveBMP32(Path("a32.bmp")), 1);
    Bytes f32 = Read("a32.bmp");
    ASSERT_EQ(f32.size(), 54u + 2 * 12);
    EXPECT_EQ(f32[28], 32);
    // The top row is the second one stored, so 12 bytes are skipped; byte 7 is the fourth byte of
    // pixel 1, and 255 - 0x80 = 0x7F.
    EXPECT_EQ(f32[54 + 12 + 7], 0x7F);  // transparency 0x80 written as opacity 0x7F
    DxImage back(32);
    ASSERT_EQ(back.Load(nullptr, Path("a32.bmp")), 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(back, x, y), pixels[y][x]) << x << "," << y;
    ASSERT_EQ(back.Load(nullptr, Path("a24.bmp")), 1);
    // Three bytes per pixel leave no room for transparency: 0x80040506 comes back as 0x00040506.
    EXPECT_EQ(PixelAt(back, 1, 0), 0x00040506u);

    // Missing directories are not created; the save just reports 0.
    EXPECT_EQ(image.SaveBMP24(Path("missing/dir/x.bmp")), 0);
    EXPECT_EQ(back.Load(nullptr, Path("missing.bmp")), 0);
    DxImage empty(32);
    EXPECT_EQ(empty.SaveBMP32(Path("e.bmp")), 0);
    DxImage glyphs(8);
    ASSERT_EQ(glyphs.Create(2, 2), 1);
    EXPECT_EQ(glyphs.SaveBMP24(Path("g.bmp")), 0);
}

// Nested GetDC calls share one context and are counted. ReleaseDC returns the number of uses left
// and stops at 0, even when called more often than GetDC.
TEST(DrawContextTest, GetDcNestsAndReleases) {
    DxImage image(32);
    ASSERT_EQ(image.Create(4, 4), 1);
    EXPECT_EQ(image.ReleaseDC(), 0u);
    DrawContext* dc = image.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(image.GetDC(), dc);
    EXPECT_EQ(image.ReleaseDC(), 1u);
    EXPECT_EQ(image.ReleaseDC(), 0u);
    EXPECT_EQ(image.ReleaseDC(), 0u);
}

TEST(DrawContextTest, FillRectAndScrollStayInsideTheImage) {
    DxImage image(8);
    ASSERT_EQ(image.Create(4, 4), 1);
    DrawContext* dc = image.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->origin(), image.GetPixelAddress(0, 0));
    EXPECT_EQ(dc->Row(2), image.GetPixelAddress(0, 2));
    // Rows 0..3 get 1..4; the fill reaching outside touches only the image.
    for (int y = 0; y < 4; ++y) dc->FillRect({-5, y, 10, y + 1}, static_cast<uint32_t>(y + 1));
    dc->Scroll({0, 0, 4, 4}, 0, -1);  // up by one row; the last row keeps its pixels
    // The rows are now 2, 3, 4, 4. Source and target overlap, so the copy has to start at the top;
    // from the bottom up, the last row would spread and this pixel would read 4.
    EXPECT_EQ(*image.GetPixelAddress(2, 0), 2);
    EXPECT_EQ(*image.GetPixelAddress(2, 2), 4);
    EXPECT_EQ(*image.GetPixelAddress(2, 3), 4);
    dc->Scroll({1, 0, 3, 4}, 0, 2);  // down by two inside columns 1 and 2
    // Rows 0 and 1 of the two columns, 2 and 3, have moved to rows 2 and 3. Columns 0 and 3 lie
    // outside the rectangle and keep their 4s.
    EXPECT_EQ(*image.GetPixelAddress(1, 2), 2);
    EXPECT_EQ(*image.GetPixelAddress(1, 3), 3);
    EXPECT_EQ(*image.GetPixelAddress(0, 3), 4);
    EXPECT_EQ(*image.GetPixelAddress(3, 2), 4);
    image.ReleaseDC();

    DxImage colour(32);
    ASSERT_EQ(colour.Create(2, 2), 1);
    // The right and bottom edges are excluded, so exactly one pixel is filled. At 32 bits the
    // value is stored whole, transparency byte included.
    colour.GetDC()->FillRect({1, 1, 2, 2}, 0x11223344);
    EXPECT_EQ(PixelAt(colour, 1, 1), 0x11223344u);
    EXPECT_EQ(PixelAt(colour, 0, 1), 0u);
    colour.ReleaseDC();
}

TEST(DibSectionTest, CreateMakesRowsAndAZeroColourTable) {
    struct Case {
        int width, height, bits;
        size_t row_bytes, colors;
    };
    // Row sizes round up to 4 bytes: 3 pixels take 3 bits at depth 1 and still need 4 bytes, while
    // 6 bytes at depth 16 become 8. Only depths up to 8 have a colour table.
    const Case cases[] = {{3, 2, 1, 4, 2},  {3, 2, 4, 4, 16},  {3, 2, 8, 4, 256},
                          {3, 2, 16, 8, 0}, {3, 2, 24, 12, 0}, {3, -2, 32, 12, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        DibSection dib;
        ASSERT_TRUE(dib.Create(c.width, c.height, c.bits));
        EXPECT_EQ(dib.row_bytes(), c.row_bytes);
        EXPECT_EQ(dib.image_size(), c.row_bytes * 2);
        EXPECT_EQ(dib.color_count(), c.colors);
        // The table counts as part of the header: 256 colours give 40 + 1024 = 1064 bytes.
        EXPECT_EQ(dib.header_size(), 40 + 4 * c.colors);
        // The header keeps the sign of the height, and with it the row order, while the image size
        // above uses 2 rows either way.
        EXPECT_EQ(dib.header()->biHeight, c.height);
        EXPECT_EQ(dib.color_table() == nullptr, c.colors == 0);
    }
    DibSection bad;
    EXPECT_FALSE(bad.Create(3, 2, 7));
    EXPECT_FALSE(bad.Create(0, 2, 24));
    // After refused calls the section holds neither rows nor a table, so both pointers are null.
    EXPECT_EQ(bad.pixels(), nullptr);
    EXPECT_EQ(bad.color_table(), nullptr);
}

}  // namespace
}  // namespace nesu::DxDraw
