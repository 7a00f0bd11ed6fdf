// The game's common PNG pictures decoded without libpng, straight into a
// 32-bit image: 8-bit truecolour with or without alpha, not interlaced,
// made of the chunks IHDR, IDAT and IEND alone. The image data is inflated
// by libdeflate and the rows are unfiltered here, which together take a
// fraction of libpng's time for the same file.
//
// Only files that libpng decodes without a word take this way: every chunk's
// CRC right, the zlib stream (its Adler-32 included) ending exactly where
// the image data and the last IDAT end, every row's filter known, the size
// within the loaders' limits. Any other file (another colour type or depth,
// interlacing, another chunk, any damage) is left to libpng, which gives
// the picture or refuses it with its own messages, as for every PNG before.
// One difference stays: libdeflate reads a few codes that zlib refuses
// (distance codes 30 and 31, length codes 286 and 287, which no encoder
// writes) as valid ones, so a stream damaged just so, with its checksums
// made to match, gives a picture here where libpng would refuse the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nesu::DxDraw {

class DxImage;

// Decodes such a file into the image (a 32-bit one: blue, green, red and
// the transparency 255 - alpha, 0 without alpha; the same pixels as libpng
// and the packed-DIB conversion give) and returns true. For any other file
// returns false without a word; the image is then as it was, or without a
// picture when the memory for the picture could not be had.
bool DecodePngDirect(const uint8_t* data, size_t size, DxImage& image);

}  // namespace nesu::DxDraw
