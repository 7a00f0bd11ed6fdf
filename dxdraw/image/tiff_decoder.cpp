/*
 * Turns a TIFF held in memory into a bottom-up packed DIB. libtiff reads the caller's bytes
 * through a MemoryStream and the small client callbacks, on a handle opened with its own message
 * handlers and allocation limit. LoadTiffToDib checks the tags first, then derives the DIB layout
 * from them, writes header and colour table, and finally copies the decoded strips, flipping the
 * rows and swapping red with blue. A failure at any of these stages returns an empty result, and
 * the owning handles release what was taken until then.
 */
#include "dxdraw/image/tiff_decoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "lib/debug.h"
#include "lib/text.h"

namespace nesu::DxDraw {

namespace {

// Largest single allocation libtiff may make for one picture.
constexpr tmsize_t kMaxTiffAllocation = 512 * 1024 * 1024;

// The bytes stay the caller's. position may lie beyond size, because SeekProc sets no limit;
// ReadProc has to allow for that.
struct MemoryStream {
    const uint8_t* data;
    uint64_t size;
    uint64_t position;
};

// A read that wants more than is left copies what is left and reports 0, so
// that libtiff sees the short read as the failure it is.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
    auto* s = static_cast<MemoryStream*>(handle);
    if (count <= 0) return 0;
    // Without the comparison, a position past the end would make the unsigned subtraction wrap to
    // a huge count.
    const uint64_t left = s->position < s->size ? s->size - s->position : 0;
    const auto wanted = static_cast<uint64_t>(count);
    if (wanted > left) {
        if (left > 0) std::memcpy(buffer, s->data + s->position, left);
        s->position = s->size;
        return 0;
    }
    std::memcpy(buffer, s->data + s->position, wanted);
    s->position += wanted;
    return count;
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

// toff_t is unsigned, so a backward seek arrives as a wrapped value and the addition wraps back:
// position 10 plus an offset of -4 gives 6. An unknown whence leaves the position as it is.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(handle);
    switch (whence) {
        case SEEK_SET: s->position = offset; break;
        case SEEK_CUR: s->position += offset; break;
        case SEEK_END: s->position = s->size + offset; break;
        default: break;
    }
    return s->position;
}

// There is nothing to close: the stream is a local of LoadTiffToDib.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryStream*>(handle)->size; }
// Returning 0 tells libtiff that the data cannot be mapped, so it reads through ReadProc instead.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Messages longer than 511 characters are cut by vsnprintf. module may be null and is then shown
// as empty text.
void WriteMessage(const char* kind, const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    DebugOutput(u"libtiff " + Cp932ToUtf16(kind) + u": " + Cp932ToUtf16(module ? module : "") + u": " +
                Cp932ToUtf16(text) + u"\n");
}

int ReportError(TIFF*, void*, const char* module, const char* format, va_list args) {
    WriteMessage("error", module, format, args);
    return 1;  // handled: the process-wide handler stays quiet
}

int ReportWarning(TIFF*, void*, const char* module, const char* format, va_list args) {
    WriteMessage("warning", module, format, args);
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// For blocks from malloc, which must go back through free rather than delete.
struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};

// Returns a null handle when the options cannot be allocated or libtiff rejects the data. The TIFF
// keeps using the stream's address, so the stream must outlive the handle.
TiffHandle OpenMemory(MemoryStream* stream) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, ReportError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ReportWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
    TIFF* tif = TIFFClientOpenExt("", "ru", stream, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                  UnmapProc, options);
    // libtiff takes over the settings while opening, so the options are freed here whether or not
    // the open succeeded.
    TIFFOpenOptionsFree(options);
    return TiffHandle(tif);
}

}  // namespace

PackedDib LoadTiffToDib(const void* data, size_t size) {
    if (!data || size == 0) return {};
    // Declared before the handle, so that the handle is destroyed first and TIFFClose still finds
    // a live stream.
    MemoryStream stream{static_cast<const uint8_t*>(data), size, 0};
    TiffHandle tif = OpenMemory(&stream);
    if (!tif) return {};

    uint32_t width = 0, height = 0, rows_per_strip = 0;
    uint16_t bits_per_sample = 1, photometric = PHOTOMETRIC_MINISBLACK;
    // A missing size tag leaves the 0 in place for IsPictureSizeAccepted to judge. That test must
    // come before the code below, which divides by width and clamps against height.
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits_per_sample);
    // Without the tag a strip holds the whole picture.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    if (!IsPictureSizeAccepted(width, height)) {
        TIFFErrorExtR(tif.get(), "LoadTiffToDib", "a picture of %u x %u pixels is larger than the program takes",
                      width, height);
        return {};
    }
    // The default for a missing tag is the largest 32-bit value, which becomes height here: one
    // strip for the picture. A stored 0 becomes 1, since the strip loop would otherwise never
    // advance.
    rows_per_strip = std::clamp<uint32_t>(rows_per_strip, 1, height);

    const bool palette = photometric == PHOTOMETRIC_PALETTE;
    // Palette pictures may have 1 to 8 bits a sample, which also bounds the colour map at 256
    // entries; others need exactly 8, so 16-bit RGB stops here.
    if (palette ? bits_per_sample > 8 || bits_per_sample == 0 : bits_per_sample != 8) return {};
    // The strips are read as whole pixels: separate planes of the samples
    // would give the first plane alone.
    uint16_t samples = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    if (planar == PLANARCONFIG_SEPARATE && samples > 1) {
        TIFFErrorExtR(tif.get(), "LoadTiffToDib", "pictures with separate sample planes are not read");
        return {};
    }
    const tmsize_t scan_line = TIFFScanlineSize(tif.get());
    if (scan_line <= 0) return {};
    // For 8-bit samples this is the number of samples: an RGB row of 100 pixels takes 300 bytes,
    // and 300 / 100 = 3.
    const auto pixel_bytes = static_cast<uint32_t>(static_cast<uint64_t>(scan_line) / width);
    // Up to four 8-bit samples, or one palette index of up to 8 bits.
    if (pixel_bytes > 4 || (bits_per_sample != 8 && pixel_bytes > 1)) return {};
    // Two samples a pixel (grey with alpha) would be copied into 24-bit rows
    // as they stand, which shows no picture.
    if (pixel_bytes == 2) {
        TIFFErrorExtR(tif.get(), "LoadTiffToDib", "pictures of two samples a pixel are not read");
        return {};
    }

    // With 8-bit samples, one a pixel gives 8 bits and 256 colours, three give 24 bits and four
    // give 32, both without a colour table.
    const uint32_t sample_bits = bits_per_sample * pixel_bytes;
    const uint32_t bits = sample_bits < 2     ? 1
                          : sample_bits < 5   ? 4
                          : sample_bits <= 8  ? 8
                          : sample_bits <= 24 ? 24
                                              : 32;
    const uint32_t colors = bits <= 8 ? 1u << bits : 0;
    const size_t row_bytes = DibRowBytes(bits, width);
    const size_t header_bytes = kBitmapInfoHeaderSize + 4 * size_t{colors};
    const size_t total = header_bytes + row_bytes * height;
    // Zeroed memory leaves the fourth byte of the colour entries and any row padding at 0 without
    // further writes.
    auto* dib = static_cast<uint8_t*>(std::calloc(1, total));
    if (!dib) return {};
    // From here on result owns the block, so the early returns below need not free it; dib is just
    // a pointer into it.
    PackedDib result(dib, total);

    BITMAPINFOHEADER h;
    h.biSize = kBitmapInfoHeaderSize;
    h.biWidth = static_cast<int32_t>(width);
    // A positive height marks a bottom-up DIB, which the row order in the copy loop has to match.
    h.biHeight = static_cast<int32_t>(height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bits);
    h.biSizeImage = static_cast<uint32_t>(uint64_t{bits} * width * height / 8);
    h.biXPelsPerMeter = 2834;  // 72 dots per inch
    h.biYPelsPerMeter = 2834;
    WriteBitmapInfoHeader(dib, h);

    uint8_t* table = dib + kBitmapInfoHeaderSize;
    if (palette) {
        uint16_t* red = nullptr;
        uint16_t* green = nullptr;
        uint16_t* blue = nullptr;
        // The three arrays belong to libtiff and are not freed here.
        if (!TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) return {};
        const uint32_t entries = 1u << bits_per_sample;
        // A map whose values all stay below 256 holds 8-bit colours.
        bool wide = false;
        for (uint32_t i = 0; i < entries; ++i) wide = wide || red[i] >= 256 || green[i] >= 256 || blue[i] >= 256;
        // 16-bit levels scale down with 65535 giving 255 and 32768 giving 127; narrow ones pass
        // unchanged. The product stays below 2^24, so it cannot overflow.
        auto level = [wide](uint16_t v) { return static_cast<uint8_t>(wide ? v * 255u / 65535u : v); };
        // DIB colour entries are ordered blue, green, red. The smaller of the two counts keeps the
        // writes inside the table.
        for (uint32_t i = 0; i < std::min(entries, colors); ++i) {
            table[4 * i] = level(blue[i]);
            table[4 * i + 1] = level(green[i]);
            table[4 * i + 2] = level(red[i]);
        }
    } else if (colors == 256 && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)) {
        for (uint32_t i = 0; i < 256; ++i) {
            // The inversion lives in the table alone: for WhiteIsZero entry 0 is 255 and entry 255
            // is 0, while the pixel bytes are copied as stored.
            auto v = static_cast<uint8_t>(photometric == PHOTOMETRIC_MINISWHITE ? 255 - i : i);
            table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = v;
        }
    }

    const size_t strip_capacity = static_cast<size_t>(rows_per_strip) * static_cast<size_t>(scan_line);
    std::unique_ptr<uint8_t, FreeBlock> strip(static_cast<uint8_t*>(std::malloc(strip_capacity)));
    if (!strip) return {};
    const size_t copy_bytes = std::min<size_t>(size_t{pixel_bytes} * width, row_bytes);
    uint8_t* const rows = dib + header_bytes;
    for (uint32_t row = 0; row < height; row += rows_per_strip) {
        // The last strip may be shorter: 100 rows in strips of 32 give 32, 32, 32 and 4.
        const uint32_t count = std::min(rows_per_strip, height - row);
        const size_t wanted = size_t{count} * static_cast<size_t>(scan_line);
        const tmsize_t got = TIFFReadEncodedStrip(tif.get(), TIFFComputeStrip(tif.get(), row, 0), strip.get(),
                                                  static_cast<tmsize_t>(wanted));
        // A strip that cannot be read, or holds fewer bytes than its rows
        // need, ends the picture.
        if (got < 0 || static_cast<size_t>(got) < wanted) return {};
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* in = strip.get() + size_t{i} * static_cast<size_t>(scan_line);
            // With a height of 100, row 32 of the file lands in DIB row 67.
            uint8_t* out = rows + size_t{height - 1 - (row + i)} * row_bytes;  // bottom row first
            if (pixel_bytes == 3 || pixel_bytes == 4) {
                for (uint32_t x = 0; x < width; ++x, in += pixel_bytes, out += pixel_bytes) {
                    // TIFF stores red first and the DIB blue first, so these pixels cannot be
                    // copied as a block.
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    if (pixel_bytes == 4) out[3] = in[3];  // alpha stays an opacity
                }
            } else {
                std::memcpy(out, in, copy_bytes);
            }
        }
    }
    return result;
}

}  // namespace nesu::DxDraw
