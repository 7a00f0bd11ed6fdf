// Every picture loader refuses a picture larger than 8192 pixels a side or
// 32 Mi pixels in all before it allocates anything for it, with its own
// decode error; pictures at the side bound still load. The large pictures
// here are small files whose headers claim the size.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <string>

#include "dxdraw/image/image.h"
#include "dxdraw/image/jpeg_decoder.h"
#include "dxdraw/image/png_decoder.h"
#include "dxdraw/image/tiff_decoder.h"
#include "lib/debug.h"
#include "tools/picture_writers/picture_writers.h"

namespace nesu::DxDraw {
namespace {

using pictures::Bytes;

void PutBe16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
void PutBe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void PutLe(Bytes& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 1-bit grey PNG of w x h, or a 1 x 1 one whose header claims w x h.
Bytes Png(uint32_t w, uint32_t h, bool real) {
    const uint32_t rw = real ? w : 1, rh = real ? h : 1;
    Bytes file = pictures::WritePng({static_cast<int>(rw), static_cast<int>(rh), 0, 1, false,
                                     Bytes(size_t{(rw + 7) / 8} * rh, 0xA5), {}, {}, {}});
    if (!real) {
        PutBe32(file, 16, w);  // IHDR is the first chunk, at byte 8
        PutBe32(file, 20, h);
        const uLong crc = crc32(0, file.data() + 12, 17);
        PutBe32(file, 29, static_cast<uint32_t>(crc));
    }
    return file;
}

// A grey JPEG, or an 8 x 8 one whose frame header claims w x h.
Bytes Jpeg(uint32_t w, uint32_t h, bool real) {
    const uint32_t rw = real ? w : 8, rh = real ? h : 8;
    Bytes file = pictures::WriteJpeg(static_cast<int>(rw), static_cast<int>(rh), 1, Bytes(size_t{rw} * rh, 0x80), 50);
    if (!real) {
        for (size_t i = 0; i + 8 < file.size(); ++i) {
            if (file[i] == 0xFF && file[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
                PutBe16(file, i + 5, h);
                PutBe16(file, i + 7, w);
                break;
            }
        }
    }
    return file;
}

// An 8-bit grey TIFF, or a 1 x 1 one whose directory claims w x h.
Bytes Tiff(uint32_t w, uint32_t h, bool real) {
    const uint32_t rw = real ? w : 1, rh = real ? h : 1;
    Bytes file = pictures::WriteTiff(
        {static_cast<int>(rw), static_cast<int>(rh), 1, 8, PHOTOMETRIC_MINISBLACK, 0, false, {}, Bytes(size_t{rw} * rh, 7)});
    if (!real) {
        for (auto [tag, value] : {std::pair{TIFFTAG_IMAGEWIDTH, w}, std::pair{TIFFTAG_IMAGELENGTH, h}}) {
            const size_t entry = pictures::FindTiffEntry(file, static_cast<uint16_t>(tag));
            EXPECT_NE(entry, 0u);
            const bool is_short = file[entry + 2] == TIFF_SHORT;
            PutLe(file, entry + 8, value, is_short ? 2 : 4);
        }
    }
    return file;
}

// A 24-bit BMP, or one whose header claims w x h over a single row.
Bytes Bmp(uint32_t w, uint32_t h, bool real) {
    const size_t row = (3 * size_t{w} + 3) / 4 * 4;
    return pictures::WriteBmp({static_cast<int32_t>(w), static_cast<int32_t>(h), 24, 0, 0, 40, {},
                               Bytes(real ? row * h : row, 0x33)});
}

struct Format {
    const char* name;
    std::function<Bytes(uint32_t, uint32_t, bool)> make;
    // Decodes with the format's own loader: true when a picture came out.
    std::function<bool(const Bytes&)> load;
    const char16_t* error;  // what the loader's error says on the debug output, or null
};

const Format kFormats[] = {
    {"PNG", Png, [](const Bytes& f) { return static_cast<bool>(LoadPng(f.data(), f.size())); }, u"libpng error"},
    {"JPEG", Jpeg, [](const Bytes& f) { return static_cast<bool>(LoadJpeg(f.data(), f.size())); }, u"libjpeg"},
    {"TIFF", Tiff, [](const Bytes& f) { return static_cast<bool>(LoadTiffToDib(f.data(), f.size())); },
     u"libtiff error"},
    {"BMP", Bmp,
     [](const Bytes& f) {
         DxImage image(32);
         return image.LoadFromMemory(f.data(), f.size()) == 1;
     },
     nullptr},
};

TEST(PictureSizeTest, EveryLoaderRefusesPicturesPastTheBoundBeforeAllocating) {
    const struct {
        uint32_t w, h;
    } too_large[] = {{8193, 1}, {1, 8193}, {8192, 4097}, {6000, 6000}, {16384, 16384}, {65535, 65535}};
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        for (auto [w, h] : too_large) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            const Bytes file = f.make(w, h, false);
            DebugCapture capture;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(f.load(file));
            // Refused at the header: nothing of the claimed size was made.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            if (f.error) {
                EXPECT_NE(capture.text().find(f.error), std::u16string::npos);
            }
        }
        // At the side bound the picture loads.
        for (auto [w, h] : {std::pair{8192u, 2u}, std::pair{2u, 8192u}}) {
            DebugCapture capture;
            EXPECT_TRUE(f.load(f.make(w, h, true))) << w << " x " << h;
        }
    }
    // PNG and JPEG pictures reach the surfaces through the images as well.
    DxImage image(32);
    const Bytes png = Png(8193, 1, false);
    DebugCapture capture;
    EXPECT_EQ(image.LoadFromMemory(png.data(), png.size()), 0);
}

}  // namespace
}  // namespace nesu::DxDraw
