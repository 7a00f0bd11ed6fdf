// Feeding libpng a PNG file that lies in memory, for the benchmarks that
// decode with plain libpng as their yardstick.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nesu::bench {

struct PngMemoryReader {
    const uint8_t* data;
    size_t position;

    // png_set_read_fn(png, &reader, PngMemoryReader::Read)
    static void Read(png_structp png, png_bytep out, size_t n) {
        auto* r = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
        std::memcpy(out, r->data + r->position, n);
        r->position += n;
    }
};

}  // namespace nesu::bench
