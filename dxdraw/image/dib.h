// Device-independent bitmaps in memory: the bitmap header, colour table
// entries, the row rule and the packed-DIB block the decoders hand out.
//
// A packed DIB is one block: a 40-byte BITMAPINFOHEADER, its colour table
// (4 bytes per entry: blue, green, red, 0) and the pixel rows, each padded
// to a multiple of 4 bytes. Rows are stored bottom-up when biHeight is
// positive and top-down when it is negative.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace nesu::DxDraw {

struct BITMAPINFOHEADER {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};
static_assert(sizeof(RGBQUAD) == 4);

inline constexpr uint32_t kBiRgb = 0;                // uncompressed rows
inline constexpr uint32_t kBiBitfields = 3;          // uncompressed rows with colour masks
inline constexpr size_t kBitmapInfoHeaderSize = 40;  // biSize of the headers we write
inline constexpr size_t kBitmapFileHeaderSize = 14;  // "BM", size, reserved, offset
inline constexpr int32_t kMaxImageSide = 16384;      // largest width or height of an image made

// The largest picture a loader accepts: 8192 pixels a side and 32 Mi pixels
// in all. No game picture comes near it (the screen is 800 x 600); a
// damaged or hostile file that claims more is refused before anything is
// allocated for it.
inline constexpr uint32_t kMaxPictureSide = 8192;
inline constexpr uint64_t kMaxPicturePixels = uint64_t{32} << 20;
constexpr bool IsPictureSizeAccepted(uint64_t width, uint64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// Bytes of one row of `width` pixels of `bits` bits, padded to 4 bytes.
// Partial bytes of 1- and 4-bit rows count as whole bytes.
constexpr size_t DibRowBytes(uint32_t bits, uint32_t width) {
    return ((static_cast<size_t>(bits) * width + 7) / 8 + 3) / 4 * 4;
}

// Little-endian fields of stored headers, read from unaligned bytes.
inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void WriteLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The first 40 bytes of a stored header (any biSize); `p` needs 40 bytes.
BITMAPINFOHEADER ReadBitmapInfoHeader(const uint8_t* p);
// Stores the 40 header bytes in their little-endian form.
void WriteBitmapInfoHeader(uint8_t* p, const BITMAPINFOHEADER& h);

// An owned packed DIB: header, colour table and rows in one malloc'ed block.
class PackedDib {
public:
    PackedDib() = default;
    // Takes over a malloc'ed block of `size` bytes.
    PackedDib(uint8_t* data, size_t size) : data_(data), size_(size) {}

    explicit operator bool() const { return data_ != nullptr; }
    const uint8_t* data() const { return data_.get(); }
    uint8_t* data() { return data_.get(); }
    size_t size() const { return size_; }
    // The header as stored in the block (the decoders write it in place).
    BITMAPINFOHEADER header() const { return data_ ? ReadBitmapInfoHeader(data_.get()) : BITMAPINFOHEADER{}; }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> data_;
    size_t size_ = 0;
};

}  // namespace nesu::DxDraw
