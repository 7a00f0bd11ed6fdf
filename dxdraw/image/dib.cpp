/*
 * Converts the bitmap header between its 40 stored bytes and the struct, field by field, so host
 * byte order and alignment don't matter; both directions must keep the same offsets.
 */
#include "dxdraw/image/dib.h"

namespace nesu::DxDraw {

BITMAPINFOHEADER ReadBitmapInfoHeader(const uint8_t* p) {
    BITMAPINFOHEADER h;
    h.biSize = ReadLe32(p);
    h.biWidth = static_cast<int32_t>(ReadLe32(p + 4));
    // The cast restores the sign: bytes 38 FF FF FF give 0xFFFFFF38, which is -200, a top-down
    // image.
    h.biHeight = static_cast<int32_t>(ReadLe32(p + 8));
    h.biPlanes = ReadLe16(p + 12);
    h.biBitCount = ReadLe16(p + 14);
    h.biCompression = ReadLe32(p + 16);
    h.biSizeImage = ReadLe32(p + 20);
    h.biXPelsPerMeter = static_cast<int32_t>(ReadLe32(p + 24));
    h.biYPelsPerMeter = static_cast<int32_t>(ReadLe32(p + 28));
    h.biClrUsed = ReadLe32(p + 32);
    h.biClrImportant = ReadLe32(p + 36);
    return h;
}

void WriteBitmapInfoHeader(uint8_t* p, const BITMAPINFOHEADER& h) {
    // Written as given: the struct defaults to 0, so callers set 40 first.
    WriteLe32(p, h.biSize);
    WriteLe32(p + 4, static_cast<uint32_t>(h.biWidth));
    WriteLe32(p + 8, static_cast<uint32_t>(h.biHeight));
    WriteLe16(p + 12, h.biPlanes);
    WriteLe16(p + 14, h.biBitCount);
    WriteLe32(p + 16, h.biCompression);
    WriteLe32(p + 20, h.biSizeImage);
    WriteLe32(p + 24, static_cast<uint32_t>(h.biXPelsPerMeter));
    WriteLe32(p + 28, static_cast<uint32_t>(h.biYPelsPerMeter));
    WriteLe32(p + 32, h.biClrUsed);
    WriteLe32(p + 36, h.biClrImportant);
}

}  // namespace nesu::DxDraw
