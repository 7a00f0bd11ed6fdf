// JPEG pictures from memory, through libjpeg.
#pragma once

#include <cstddef>

#include "dxdraw/image/dib.h"

namespace nesu::DxDraw {

// Decodes a JPEG file into a packed 24-bit DIB (blue, green, red; grey
// pictures give equal bytes). Empty on any error, a file that ends before
// the picture does included; libjpeg's messages go to the debug output.
PackedDib LoadJpeg(const void* data, size_t size);

class DxImage;

// Decodes a JPEG file into a 32-bit image: the pixels that LoadJpeg's DIB
// gives through CreateFromDib (transparency 0), written straight into the
// image's rows. 1, or 0 on any error, with the same messages as LoadJpeg;
// after an error that came once the size was read the image is made but its
// rows are not all written, so it is not to be shown.
int LoadJpegToImage(const void* data, size_t size, DxImage& image);

}  // namespace nesu::DxDraw
