// TIFF pictures from memory, through libtiff.
#pragma once

#include <cstddef>

#include "dxdraw/image/dib.h"

namespace nesu::DxDraw {

// Decodes the first picture of a TIFF file, strip by strip, into a packed
// DIB: 8-bit samples of 1, 3 or 4 per pixel (grey, RGB, RGBA with the alpha
// kept as an opacity), stored pixel by pixel, and palettes of up to 8 bits.
// Grey pictures get a grey colour table (inverted for WhiteIsZero). Other
// sample sizes and counts (grey with alpha), separate sample planes, strips that
// cannot be read whole and pictures larger than IsPictureSizeAccepted takes
// give an empty result; libtiff's messages go to the debug output.
PackedDib LoadTiffToDib(const void* data, size_t size);

}  // namespace nesu::DxDraw
