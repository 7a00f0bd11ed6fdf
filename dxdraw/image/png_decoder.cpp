/*
 * Decodes a PNG held in memory into one block made of header, colour table and bottom-up rows.
 * DecodePng reads the PNG header, picks an output depth and sets the libpng conversions for it,
 * then has the rows written straight into the block, or into an index buffer when a palette with
 * transparency must be expanded. Errors, libpng's own and those raised here, jump to one recovery
 * point that frees everything and returns null, which LoadPng turns into an empty result. In
 * 32-bit results the fourth byte is an opacity.
 */
#include "dxdraw/image/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "lib/debug.h"
#include "lib/text.h"

namespace nesu::DxDraw {

namespace {

// The read cursor over the caller's bytes. position never passes size, so size - position cannot
// wrap.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return, so a short file never reaches the copy.
    if (length > source->size - source->position) png_error(png, "read past the end of the data");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

void ReportError(png_structp png, png_const_charp message) {
    DebugOutput(u"libpng error: " + Cp932ToUtf16(message ? message : "") + u"\n");
    // libpng requires that an error handler does not return. The temporary strings are destroyed
    // at the end of the statement above, before the jump, which would skip their destructors.
    png_longjmp(png, 1);
}

void ReportWarning(png_structp, png_const_charp message) {
    DebugOutput(u"libpng warning: " + Cp932ToUtf16(message ? message : "") + u"\n");
}

// The decoding itself; only plain data lives across the recovery point.
uint8_t* DecodePng(const uint8_t* data, size_t size, size_t* out_size) {
    PngSource source{data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ReportError, ReportWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    // These change after setjmp, and without volatile their values would be indeterminate after
    // the jump back. Starting as null lets the recovery free them however far decoding got.
    uint8_t* volatile dib = nullptr;
    png_bytep* volatile rows = nullptr;
    uint8_t* volatile indices = nullptr;
    // The first pass returns 0 and goes on; a later error comes back here with 1. png and info are
    // not changed in between, so they are still good to destroy.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        std::free(indices);
        std::free(dib);
        return nullptr;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, color_type = 0;
    if (!png_get_IHDR(png, info, &width, &height, &depth, &color_type, nullptr, nullptr, nullptr)) {
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    // Has to come before the buffers below, whose sizes follow from width and height.
    if (!IsPictureSizeAccepted(width, height)) png_error(png, "picture larger than the program takes");
    // Kept because depth becomes 8 for unpacked 2-bit samples, while the grey ramp still needs the
    // original number of levels.
    const int source_depth = depth;
    if (depth == 16) {
        png_set_strip_16(png);
        depth = 8;
    } else if (depth == 2) {
        // The bitmap rows have no 2-bit form here, so each sample gets a byte of its own; its
        // value stays 0..3.
        png_set_packing(png);
        depth = 8;
    }
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    uint32_t bits = 0;
    uint32_t colors = 0;
    RGBQUAD table[256];
    int palette_count = 0;
    bool expand_palette = false;
    switch (color_type) {
        case PNG_COLOR_TYPE_PALETTE: {
            png_colorp palette = nullptr;
            int count = 0;
            if (!png_get_PLTE(png, info, &palette, &count) || count < 1 || count > 256)
                png_error(png, "palette image without a palette");
            for (int i = 0; i < count; ++i) table[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
            palette_count = count;
            if (trns) {
                // Expanded to blue, green, red, alpha here rather than by
                // libpng, so that every index can be checked on the way.
                png_bytep alpha = nullptr;
                int alpha_count = 0;
                png_get_tRNS(png, info, &alpha, &alpha_count, nullptr);
                // The transparency list may be shorter than the palette; entries beyond it are
                // opaque. With 3 alphas for 5 colours, entries 3 and 4 get 255.
                for (int i = 0; i < count; ++i) table[i].rgbReserved = i < alpha_count && alpha ? alpha[i] : 255;
                // The expansion reads one index per byte, so 1- and 4-bit rows are unpacked too;
                // 2-bit ones already are.
                if (depth < 8) png_set_packing(png);
                expand_palette = true;
                bits = 32;
            } else {
                bits = static_cast<uint32_t>(depth);
                colors = static_cast<uint32_t>(count);
            }
            break;
        }
        case PNG_COLOR_TYPE_GRAY:
            if (trns) {
                // Grey becomes three equal channels and the transparent grey a fourth, which makes
                // the 4 bytes per pixel that bits = 32 promises.
                png_set_gray_to_rgb(png);
                png_set_tRNS_to_alpha(png);
                bits = 32;
            } else {
                // One grey per value the rows can hold; 16-bit samples arrive
                // stripped to 8 bits and take the 8-bit ramp.
                bits = static_cast<uint32_t>(depth);
                const int levels_depth = source_depth > 8 ? 8 : source_depth;
                colors = 1u << levels_depth;
                for (uint32_t i = 0; i < colors; ++i) {
                    // Spreads the levels over 0..255: 2-bit samples give 0, 85, 170 and 255.
                    // colors is at least 2, so the divisor is never 0.
                    auto v = static_cast<uint8_t>(i * 255 / (colors - 1));
                    table[i] = RGBQUAD{v, v, v, 0};
                }
            }
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            png_set_gray_to_rgb(png);
            bits = 32;
            break;
        case PNG_COLOR_TYPE_RGB:
            if (trns) {
                png_set_tRNS_to_alpha(png);
                bits = 32;
            } else {
                bits = 24;
            }
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA: bits = 32; break;
        default: png_error(png, "unknown colour type");
    }
    if (bits == 24 || bits == 32) png_set_bgr(png);
    png_set_interlace_handling(png);
    // Makes libpng's row size reflect the conversions, so it must follow them and precede the size
    // check below.
    png_read_update_info(png, info);

    const size_t row_bytes = DibRowBytes(bits, width);
    // Index rows are width bytes without padding; the others go directly into padded bitmap rows.
    const size_t read_bytes = expand_palette ? width : row_bytes;
    // libpng writes whole rows through bare pointers, so a row longer than its slot would run into
    // the next one or past the block.
    if (png_get_rowbytes(png, info) > read_bytes) png_error(png, "rows larger than expected");
    const size_t header_bytes = kBitmapInfoHeaderSize + 4 * size_t{colors};
    const size_t total = header_bytes + row_bytes * height;
    // Zeroed, so the padding at the row ends has a known value.
    dib = static_cast<uint8_t*>(std::calloc(1, total));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (expand_palette) indices = static_cast<uint8_t*>(std::malloc(size_t{width} * height));
    if (!dib || !rows || (expand_palette && !indices)) png_error(png, "out of memory");
    BITMAPINFOHEADER h;
    h.biSize = kBitmapInfoHeaderSize;
    h.biWidth = static_cast<int32_t>(width);
    h.biHeight = static_cast<int32_t>(height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bits);
    h.biClrUsed = colors;
    WriteBitmapInfoHeader(dib, h);
    std::memcpy(dib + kBitmapInfoHeaderSize, table, 4 * size_t{colors});
    // The DIB keeps the bottom row first.
    for (png_uint_32 i = 0; i < height; ++i) {
        // libpng delivers rows from the top: in a picture of 3 rows, row 0 goes to stored row 2.
        // The index buffer stays top-down and is turned over during the expansion.
        rows[i] = expand_palette ? indices + size_t{i} * width : dib + header_bytes + (height - 1 - i) * row_bytes;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    // An index without a palette entry makes the picture unreadable.
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        const uint32_t index_bits = expand_palette ? 8 : bits;
        const uint32_t per_byte = 8 / index_bits;
        const uint32_t index_mask = (1u << index_bits) - 1;
        for (png_uint_32 i = 0; i < height; ++i) {
            const uint8_t* row = rows[i];
            for (png_uint_32 x = 0; x < width; ++x) {
                // The leftmost pixel sits in the highest bits: at 4 bits x = 0 shifts by 4 and x =
                // 1 by 0; at 1 bit x = 0 shifts by 7. At 8 bits the shift is 0.
                const uint32_t shift = 8 - index_bits * (x % per_byte + 1);
                const uint32_t index = (row[x / per_byte] >> shift) & index_mask;
                // Must run before the expansion, which uses the index unchecked on a table filled
                // only up to palette_count.
                if (index >= static_cast<uint32_t>(palette_count)) png_error(png, "palette index beyond the palette");
            }
        }
    }
    if (expand_palette) {
        for (png_uint_32 i = 0; i < height; ++i) {
            uint8_t* out = dib + header_bytes + (height - 1 - i) * row_bytes;
            // Copies blue, green, red and alpha as one entry; rows[i] counts from the top while
            // out starts at the mirrored stored row.
            for (png_uint_32 x = 0; x < width; ++x, out += 4) std::memcpy(out, &table[rows[i][x]], 4);
        }
    }
    std::free(rows);
    rows = nullptr;
    std::free(indices);
    indices = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    *out_size = total;
    // On success the block is not freed here but passes to the caller.
    return dib;
}

}  // namespace

PackedDib LoadPng(const void* data, size_t size) {
    if (!data || size == 0) return {};
    size_t total = 0;
    uint8_t* dib = DecodePng(static_cast<const uint8_t*>(data), size, &total);
    // Null covers a damaged file, a refused size and a lack of memory alike; the caller sees just
    // an empty result.
    if (!dib) return {};
    return PackedDib(dib, total);
}

}  // namespace nesu::DxDraw
