// PNG pictures from memory, through libpng.
#pragma once

#include <cstddef>

#include "dxdraw/image/dib.h"

namespace nesu::DxDraw {

// Decodes a PNG file into a packed DIB: 24 bits (blue, green, red) for
// truecolour, 32 bits (blue, green, red, alpha as an opacity) for anything
// with alpha or a tRNS chunk, and 1, 4 or 8 bits with the palette or a grey
// colour table otherwise. Empty on any error; libpng's messages go to the
// debug output.
PackedDib LoadPng(const void* data, size_t size);

}  // namespace nesu::DxDraw
