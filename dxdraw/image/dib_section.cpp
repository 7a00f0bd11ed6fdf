/*
 * Sets up a blank bitmap: Create empties the object, checks its arguments, and fills in the fields
 * only once the pixel memory has been had, so a failed call leaves it empty.
 */
#include "dxdraw/image/dib_section.h"

namespace nesu::DxDraw {

void DibSection::Reset() {
    header_ = {};
    header_size_ = 0;
    row_bytes_ = 0;
    pixels_.Reset();
    image_size_ = 0;
    colors_.clear();
}

bool DibSection::Create(int width, int height, int bits) {
    Reset();
    const bool known = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!known || width < 1 || width > kMaxImageSide || height == 0 || height < -kMaxImageSide ||
        height > kMaxImageSide)
        return false;
    // 8 bits give 256 entries of 4 bytes, so header_size_ becomes 40 + 1024 = 1064; from 16 bits
    // up there is no table.
    const size_t colors = bits < 16 ? size_t{1} << bits : 0;
    const size_t rows = static_cast<size_t>(height < 0 ? -height : height);
    const size_t row_bytes = DibRowBytes(static_cast<uint32_t>(bits), static_cast<uint32_t>(width));
    if (!pixels_.Allocate(row_bytes * rows)) return false;
    header_.biSize = kBitmapInfoHeaderSize;
    header_.biWidth = width;
    header_.biHeight = height;
    header_.biPlanes = 1;
    header_.biBitCount = static_cast<uint16_t>(bits);
    header_size_ = kBitmapInfoHeaderSize + 4 * colors;
    row_bytes_ = row_bytes;
    image_size_ = row_bytes * rows;
    colors_.assign(colors, RGBQUAD{});
    return true;
}

}  // namespace nesu::DxDraw
