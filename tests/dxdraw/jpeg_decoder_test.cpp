// LoadJpeg: colour and grey pictures against libjpeg's own decoding of the
// same file, and files that end early or are damaged.
#include "dxdraw/image/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

// After <cstddef> and <cstdio>: jpeglib.h uses size_t and FILE.
#include <jpeglib.h>

#include "dxdraw/image/image.h"
#include "lib/debug.h"
#include "tools/picture_writers/picture_writers.h"

namespace nesu::DxDraw {
namespace {

using pictures::Bytes;

// The library's own decoding into RGB rows, top row first.
Bytes ReferenceDecode(const Bytes& file, int* width, int* height) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be in place before the decompressor is created. The standard one ends
    // the process on a fatal error, so pass only well-formed files here.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets the default output colour space, so this choice has to come after it
    // and before decompression starts. Grey files are expanded to three equal bytes as well, so
    // the row size below holds for both kinds.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    Bytes rows(static_cast<size_t>(*width) * *height * 3);
    // Each read moves output_scanline on by one, which also picks the row to fill: at width 13,
    // row 1 starts at byte 39.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rows.data() + cinfo.output_scanline * static_cast<size_t>(*width) * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // Finishing is allowed only once all rows have been read, which the loop above ensures.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return rows;
}

// 13 x 6: the top half reddish, the bottom half bluish, with some texture.
Bytes TestRows(int components) {
    Bytes rows;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 13; ++x) {
            // Grey runs from 40 to 52 in the top half and from 200 down to 188 in the bottom half,
            // so the halves stay far apart even after lossy compression.
            if (components == 1) {
                rows.push_back(static_cast<uint8_t>(y < 3 ? 40 + x : 200 - x));
            } else {
                rows.push_back(static_cast<uint8_t>(y < 3 ? 220 : 20 + x));
                rows.push_back(static_cast<uint8_t>(30 + 2 * x));
                rows.push_back(static_cast<uint8_t>(y < 3 ? 25 : 230));
            }
        }
    }
    return rows;
}

// A row of 13 pixels takes 39 bytes and is padded to 40, so the pixels fill 40 * 6 = 240 bytes and
// the whole DIB, with its 40-byte header, 280.
TEST(JpegDecoderTest, MatchesTheLibraryTurnedIntoABottomUpBgrDib) {
    for (int components : {3, 1}) {
        SCOPED_TRACE(components);
        const Bytes file = pictures::WriteJpeg(13, 6, components, TestRows(components));
        int width = 0, height = 0;
        const Bytes expected = ReferenceDecode(file, &width, &height);
        PackedDib dib = LoadJpeg(file.data(), file.size());
        ASSERT_TRUE(dib);
        const BITMAPINFOHEADER h = dib.header();
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 13);
        EXPECT_EQ(h.biHeight, 6);
        EXPECT_EQ(h.biBitCount, 24);
        EXPECT_EQ(h.biSizeImage, 40u * 6);
        ASSERT_EQ(dib.size(), 40u + 40u * 6);
        for (int y = 0; y < height; ++y) {
            // DIB rows are stored bottom first: picture row 5 starts right after the header at
            // byte 40, and row 0 at 40 + 5 * 40 = 240.
            const uint8_t* row = dib.data() + 40 + static_cast<size_t>(height - 1 - y) * 40;
            for (int x = 0; x < width; ++x) {
                const uint8_t* rgb = &expected[(static_cast<size_t>(y) * width + x) * 3];
                // The DIB keeps blue first and the reference red first, so the outer two bytes
                // change places.
                ASSERT_EQ(row[3 * x], rgb[2]) << x << "," << y;
                ASSERT_EQ(row[3 * x + 1], rgb[1]);
                ASSERT_EQ(row[3 * x + 2], rgb[0]);
                // A grey file also becomes a 24-bit DIB, with the same value in all three bytes.
                if (components == 1) {
                    ASSERT_TRUE(rgb[0] == rgb[1] && rgb[1] == rgb[2]);
                }
            }
            EXPECT_EQ(row[39], 0);  // row padding
        }
        // Through to a surface: red on top, blue below (or light over dark grey).
        DxImage image(32);
        ASSERT_EQ(image.CreateFromDib(dib.data(), dib.size()), 1);
        const uint8_t* top = image.GetPixelAddress(0, 0);
        const uint8_t* bottom = image.GetPixelAddress(0, 5);
        // JPEG is lossy, so these are wide bounds around the source colours: red 220 and blue 25
        // on top, blue 230 below. They would catch swapped channels or an upside-down picture.
        if (components == 3) {
            EXPECT_GT(top[2], 180);
            EXPECT_LT(top[0], 70);
            EXPECT_GT(bottom[0], 180);
        } else {
            EXPECT_LT(top[0], bottom[0]);
        }
        // The DIB has no fourth byte, and the 32-bit image gets 0 there.
        EXPECT_EQ(top[3], 0);
    }
}

TEST(JpegDecoderTest, FilesThatEndEarlyOrAreDamagedAreRefused) {
    const Bytes file = pictures::WriteJpeg(13, 6, 3, TestRows(3));
    Bytes bad_frame = file;  // an 8-bit picture claiming 3-bit samples
    // FF C0 marks a baseline frame header; two length bytes follow it, and then the sample
    // precision at offset 4. Writing the bound as i + 4 keeps that byte inside the file and avoids
    // unsigned wrap-around. If no marker were found, the copy would stay whole and its case below
    // would fail.
    for (size_t i = 0; i + 4 < bad_frame.size(); ++i) {
        if (bad_frame[i] == 0xFF && bad_frame[i + 1] == 0xC0) {
            bad_frame[i + 4] = 3;
            break;
        }
    }
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"missing its end marker", Bytes(file.begin(), file.end() - 2)},
        {"cut in the scan", Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(file.size() * 3 / 4))},
        {"cut in the header", Bytes(file.begin(), file.begin() + 40)},
        {"start marker only", Bytes(file.begin(), file.begin() + 2)},
        {"damaged frame header", bad_frame},
        {"not a JPEG", Bytes(64, 0x42)},
    };
    // Each refusal must also leave a line naming libjpeg in the debug output. The capture is made
    // anew per case, so a message from an earlier file cannot satisfy the check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugCapture capture;
        EXPECT_FALSE(LoadJpeg(c.data.data(), c.data.size()));
        EXPECT_NE(capture.text().find(u"libjpeg"), std::u16string::npos);
    }
    EXPECT_FALSE(LoadJpeg(nullptr, 0));

    // Stray bytes before a marker are only warned about; the warning goes to
    // the debug output and the picture still decodes.
    Bytes stray = file;
    // The first two bytes are the start marker, so the stray ones land just before the next
    // marker.
    stray.insert(stray.begin() + 2, {0x00, 0x00});
    DebugCapture capture;
    EXPECT_TRUE(LoadJpeg(stray.data(), stray.size()));
    EXPECT_NE(capture.text().find(u"libjpeg"), std::u16string::npos);
}

// Straight into an image: the pixels and the messages of the DIB's way,
// for good pictures, one that is only warned about and broken ones.
TEST(JpegDecoderTest, IntoAnImageAsThroughTheDib) {
    // 37 * 21 * 3 = 2331 bytes of a pattern that repeats only after 256 values. Both sides are
    // odd, so halved chroma does not divide evenly at the right and bottom edges.
    Bytes big;
    for (int i = 0; i < 37 * 21 * 3; ++i) big.push_back(static_cast<uint8_t>(i * 13 % 256));
    const Bytes colour = pictures::WriteJpeg(13, 6, 3, TestRows(3));
    Bytes stray = colour;
    stray.insert(stray.begin() + 2, {0x00, 0x00});
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"colour", colour},
        {"grey", pictures::WriteJpeg(13, 6, 1, TestRows(1))},
        {"odd size, chroma halved", pictures::WriteJpeg(37, 21, 3, big, pictures::JpegOptions{})},
        {"stray bytes", stray},
        {"cut in the scan", Bytes(colour.begin(), colour.begin() + static_cast<ptrdiff_t>(colour.size() * 3 / 4))},
        {"not a JPEG", Bytes(64, 0x42)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh images for each case, so pixels left by an earlier file cannot make the two ways
        // seem to agree.
        DxImage through_dib(32), direct(32);
        std::u16string dib_lines, direct_lines;
        int dib_result = 0, direct_result = 0;
        {
            // Each way has its own block, so the first capture has ended before the second begins
            // and the two texts stay apart.
            DebugCapture capture;
            const PackedDib dib = LoadJpeg(c.file.data(), c.file.size());
            // A refused file gives an empty DIB, which counts as result 0, the same answer
            // LoadJpegToImage must give.
            dib_result = dib ? through_dib.CreateFromDib(dib.data(), dib.size()) : 0;
            dib_lines = capture.text();
        }
        {
            DebugCapture capture;
            direct_result = LoadJpegToImage(c.file.data(), c.file.size(), direct);
            direct_lines = capture.text();
        }
        EXPECT_EQ(direct_result, dib_result);
        EXPECT_EQ(direct_lines, dib_lines);
        // Broken files have no pixels to compare; for them the equal results and messages are the
        // whole check. For good ones the sizes are asserted first, so that memcmp stays within
        // both buffers.
        if (dib_result) {
            ASSERT_EQ(direct.GetWidth(), through_dib.GetWidth());
            ASSERT_EQ(direct.GetPixelBytes(), through_dib.GetPixelBytes());
            EXPECT_EQ(std::memcmp(direct.GetPixels(), through_dib.GetPixels(), direct.GetPixelBytes()), 0);
        }
    }
}

}  // namespace
}  // namespace nesu::DxDraw
