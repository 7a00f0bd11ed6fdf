// JPEG pictures from memory, through libjpeg.
#pragma once

#include <cstddef>

#include "dxdraw/image/dib.h"

namespace nesu::DxDraw {

// Decodes a JPEG file into a packed 24-bit DIB (blue, green, red; grey
// pictures give equal bytes). Empty on any error, a file that ends before
// the picture does included; libjpeg's messages go to the debug output.
PackedDib LoadJpeg(const void* data, size_t size);

}  // namespace nesu::DxDraw
