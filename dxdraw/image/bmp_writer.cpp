// The BMP writers of DxDraw::DxImage.
#include <vector>

#include "dxdraw/image/image.h"
#include "lib/file.h"

namespace nesu::DxDraw {

int DxImage::SaveBMP24(std::u16string_view path) { return SaveBmp(path, 24); }

int DxImage::SaveBMP32(std::u16string_view path) { return SaveBmp(path, 32); }

// A 14-byte file header and a 40-byte info header, then the rows in the
// image's stored order, so the file's height is the image's own.
int DxImage::SaveBmp(std::u16string_view path, uint32_t bits) {
    if (!HasPixels() || GetBitCount() != 32) return 0;
    const int32_t width = GetWidth();
    const size_t out_row =
        bits == 24 ? (3 * static_cast<size_t>(width) + 3) & ~size_t{3} : 4 * static_cast<size_t>(width);
    const size_t image_bytes = out_row * static_cast<size_t>(rows_);
    const size_t offset = kBitmapFileHeaderSize + kBitmapInfoHeaderSize;

    std::vector<uint8_t> file(offset + image_bytes);
    uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    WriteLe32(p + 2, static_cast<uint32_t>(file.size()));
    WriteLe32(p + 6, 0);
    WriteLe32(p + 10, static_cast<uint32_t>(offset));
    BITMAPINFOHEADER h;
    h.biSize = kBitmapInfoHeaderSize;
    h.biWidth = width;
    h.biHeight = GetHeight();
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bits);
    WriteBitmapInfoHeader(p + kBitmapFileHeaderSize, h);

    const size_t in_row = GetRowBytes();
    for (int32_t r = 0; r < rows_; ++r) {
        const uint8_t* in = GetPixels() + static_cast<size_t>(r) * in_row;
        uint8_t* out = p + offset + static_cast<size_t>(r) * out_row;
        for (int32_t x = 0; x < width; ++x, in += 4) {
            *out++ = in[0];
            *out++ = in[1];
            *out++ = in[2];
            // Files keep an opacity where surfaces keep a transparency.
            if (bits == 32) *out++ = static_cast<uint8_t>(255 - in[3]);
        }
    }

    UniqueFd fd(CreateFileForWrite(path));
    if (!fd.valid()) return 0;
    return WriteAll(fd.get(), file.data(), file.size()) ? 1 : 0;
}

}  // namespace nesu::DxDraw
