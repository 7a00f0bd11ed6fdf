/*
 * Converts four-byte pixels to an 8-bit RGB PNG, one row at a time through a single reused buffer.
 * libpng reports errors by jumping back to the setjmp, so success is flagged after the last write.
 * Both outcomes then share the same cleanup.
 */
#include "platform/headless/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace nesu::platform {

bool WritePng(const std::string& path, int width, int height, const uint8_t* pixels, size_t pitch) {
    if (width <= 0 || height <= 0 || !pixels) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        return false;
    }
    // Built before setjmp, so a jump out of libpng lands where the vector still exists and is
    // destroyed normally.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            // pitch counts bytes and may exceed width * 4; the padding is skipped.
            const uint8_t* src = pixels + static_cast<size_t>(y) * pitch;
            for (int x = 0; x < width; ++x) {
                row[x * 3 + 0] = src[x * 4 + 2];
                row[x * 3 + 1] = src[x * 4 + 1];
                row[x * 3 + 2] = src[x * 4 + 0];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose flushes buffered bytes, so a full disk may show up here first.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace nesu::platform
