/*
 * Makes and frees an image's pixels and fills them from BMP and PNG data. Load fetches the bytes
 * from the archive or the disk, LoadFromMemory picks the format by the first bytes, and
 * CreateFromDib checks a bitmap and converts its rows. New pixels come from Make, which drops the
 * old image first. GetDC and ReleaseDC share one counted drawing context per image.
 */
#include "dxdraw/image/image.h"

#include <cstdlib>
#include <cstring>

#include "dxdraw/image/draw_context.h"
#include "dxdraw/image/png_decoder.h"
#include "dxdraw/image/png_direct.h"
#include "lib/archive/archive.h"
#include "lib/file.h"

namespace nesu::DxDraw {

DxImage::DxImage(uint32_t depth) : depth_(depth) {}

DxImage::~DxImage() = default;

void DxImage::Destroy() {
    pixels_.Reset();
    colors_.clear();
    header_ = {};
    has_header_ = false;
    rows_ = 0;
}

int DxImage::Create(int width, int height) { return Make(width, height, true); }

int DxImage::CreateForOverwrite(int width, int height) { return Make(width, height, false); }

// A failed call leaves the image empty, because the old one is dropped before the arguments are
// checked. The header is filled only once the allocation has succeeded.
int DxImage::Make(int width, int height, bool zero) {
    Destroy();
    if (depth_ != 8 && depth_ != 32) return 0;
    if (width < 1 || width > kMaxImageSide || height == 0 || height < -kMaxImageSide || height > kMaxImageSide)
        return 0;
    // The range check above keeps this negation from overflowing and limits the block to 16384 x
    // 16384 x 4 bytes, 1 GiB.
    const int32_t rows = height < 0 ? -height : height;
    const size_t bytes = DibRowBytes(depth_, width) * static_cast<size_t>(rows);
    if (!(zero ? pixels_.Allocate(bytes) : pixels_.AllocateForOverwrite(bytes))) return 0;
    header_.biSize = kBitmapInfoHeaderSize;
    header_.biWidth = width;
    header_.biHeight = height;
    header_.biPlanes = 1;
    header_.biBitCount = static_cast<uint16_t>(depth_);
    if (depth_ == 8) {
        colors_.resize(256);
        for (int i = 0; i < 256; ++i) {
            auto v = static_cast<uint8_t>(i);
            colors_[i] = RGBQUAD{v, v, v, 0};
        }
    }
    has_header_ = true;
    rows_ = rows;
    return 1;
}

// The step to the row below: a bottom-up image 100 pixels wide at 32 bits answers -400.
ptrdiff_t DxImage::GetPitch() const {
    if (!has_header_) return 0;
    auto row = static_cast<ptrdiff_t>(GetRowBytes());
    return header_.biHeight >= 0 ? -row : row;
}

// Needs an image with pixels and x and y inside it. With 10 bottom-up rows, y = 0 is stored row 9.
uint8_t* DxImage::GetPixelAddress(int x, int y) const {
    const size_t row = GetRowBytes();
    const size_t stored = header_.biHeight >= 0 ? static_cast<size_t>(rows_ - 1 - y) : static_cast<size_t>(y);
    return pixels_.data() + stored * row + static_cast<size_t>(x) * header_.biBitCount / 8;
}

namespace {

// One row of a packed DIB into 32-bit pixels (blue, green, red, transparency).
void ConvertRow(uint8_t* out, const uint8_t* in, int width, uint32_t bits, const uint8_t* colors) {
    switch (bits) {
        case 8:
            for (int x = 0; x < width; ++x, out += 4) {
                const uint8_t* c = colors + 4 * static_cast<size_t>(in[x]);
                out[0] = c[0];
                out[1] = c[1];
                out[2] = c[2];
                out[3] = 0;
            }
            break;
        case 16:
            for (int x = 0; x < width; ++x, out += 4, in += 2) {
                const unsigned v = ReadLe16(in);
                // Widens 5 bits to 8 by repeating the low three, so 0 stays 0 and 31 becomes 248 |
                // 7 = 255.
                auto expand = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c & 7)); };
                out[0] = expand(v & 31);
                out[1] = expand((v >> 5) & 31);
                out[2] = expand((v >> 10) & 31);
                out[3] = (v & 0x8000) ? 255 : 0;
            }
            break;
        case 24: {
            // Four bytes at a time; the last pixel alone, as its fourth byte may
            // lie past the data.
            int x = 0;
            for (; x + 1 < width; ++x, out += 4, in += 3) {
                uint32_t v;
                std::memcpy(&v, in, 4);
                // The fourth byte read belongs to the next pixel; clearing it also makes this one
                // opaque.
                v &= 0x00FFFFFFu;
                std::memcpy(out, &v, 4);
            }
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 0;
            break;
        }
        case 32:
            // The stored fourth byte is an opacity; surfaces keep a transparency
            // (255 - a, which is a XOR 255).
            for (int x = 0; x < width; ++x, out += 4, in += 4) {
                uint32_t v;
                std::memcpy(&v, in, 4);
                v ^= 0xFF000000u;
                std::memcpy(out, &v, 4);
            }
            break;
        default: break;
    }
}

}  // namespace

namespace {

// The colour masks of a BI_BITFIELDS bitmap (inside a header of 52 bytes or
// more, else the three masks right behind a 40-byte header) are the ones
// plain rows of its depth have: 5-5-5 for 16 bits, 8-8-8 for 32. Those rows
// then read like plain ones. `masks_behind` tells how many mask bytes lie
// between the header and the colour table.
bool HasPlainMasks(const uint8_t* base, size_t dib_bytes, const BITMAPINFOHEADER& h, size_t* masks_behind) {
    *masks_behind = h.biSize < 52 ? 12 : 0;
    const size_t at = h.biSize < 52 ? h.biSize : kBitmapInfoHeaderSize;
    // The caller subtracts header and mask bytes from the block size later; this check keeps that
    // from wrapping below zero.
    if (dib_bytes < at + 12) return false;
    const uint32_t red = ReadLe32(base + at), green = ReadLe32(base + at + 4), blue = ReadLe32(base + at + 8);
    // The alpha mask of the larger headers: none, or the bits that plain
    // rows use for transparency.
    const uint32_t alpha = h.biSize >= 56 ? ReadLe32(base + 52) : 0;
    if (h.biBitCount == 16) return red == 0x7C00 && green == 0x03E0 && blue == 0x001F && (alpha == 0 || alpha == 0x8000);
    if (h.biBitCount == 32)
        return red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF && (alpha == 0 || alpha == 0xFF000000u);
    return false;
}

}  // namespace

// Refused input leaves the current image as it was, since the checks come before the Create call
// that replaces it. Without `pixels` the rows are taken from right behind the colour table. The
// new image is bottom-up whichever order the bitmap had.
int DxImage::CreateFromDib(const void* dib, size_t dib_bytes, const void* pixels, size_t pixel_bytes) {
    if (depth_ != 32 || !dib || dib_bytes < kBitmapInfoHeaderSize) return 0;
    const auto* base = static_cast<const uint8_t*>(dib);
    const BITMAPINFOHEADER h = ReadBitmapInfoHeader(base);
    if (h.biSize < kBitmapInfoHeaderSize || h.biSize > dib_bytes) return 0;
    size_t masks_bytes = 0;
    if (h.biCompression == kBiBitfields) {
        if (!HasPlainMasks(base, dib_bytes, h, &masks_bytes)) return 0;
    } else if (h.biCompression != kBiRgb) {
        return 0;
    }
    if (h.biClrUsed > 256) return 0;
    // Widened first, as -2147483648 has no positive 32-bit counterpart. The size check below
    // limits the rows to 8192, so the later 32-bit negation stays in range.
    const int64_t stored_rows = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight};
    if (h.biWidth < 1 || !IsPictureSizeAccepted(static_cast<uint64_t>(h.biWidth), static_cast<uint64_t>(stored_rows)))
        return 0;
    const int32_t width = h.biWidth;
    const int32_t rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const uint32_t bits = h.biBitCount;

    size_t table = 0;
    if (bits == 1 || bits == 4 || bits == 8) table = h.biClrUsed ? h.biClrUsed : (size_t{1} << bits);
    const size_t table_bytes = 4 * table;
    if (dib_bytes - h.biSize - masks_bytes < table_bytes) return 0;
    const uint8_t* colors = base + h.biSize + masks_bytes;

    const uint8_t* data = pixels ? static_cast<const uint8_t*>(pixels) : colors + table_bytes;
    const size_t available = pixels ? pixel_bytes : dib_bytes - h.biSize - masks_bytes - table_bytes;
    const size_t row_bytes = DibRowBytes(bits, static_cast<uint32_t>(width));
    const bool convert = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Counts the whole rows the data holds. Three pixels at 24 bits take 9 bytes, padded to 12, so
    // 30 bytes hold two rows and a height of 3 is refused.
    if (convert && available / row_bytes < static_cast<size_t>(rows)) return 0;
    // ConvertRow looks colours up without a range check, so indexes past the table are caught
    // here: with 16 entries, a byte of 16 refuses the picture.
    if (bits == 8) {
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* row = data + static_cast<size_t>(r) * row_bytes;
            for (int32_t x = 0; x < width; ++x)
                if (row[x] >= table) return 0;
        }
    }

    // Converted rows cover every byte of the image's rows.
    if (!(convert ? CreateForOverwrite(width, rows) : Create(width, rows))) return 0;
    if (!convert) return 1;  // 1- and 4-bit pictures stay all zero
    for (int32_t r = 0; r < rows; ++r) {
        // A positive height stores the bottom row first.
        const int32_t stored = h.biHeight > 0 ? rows - 1 - r : r;
        // With 3 rows and a positive height, r = 0 reads stored row 2. GetPixelAddress counts from
        // the top, so the target needs no flip here.
        ConvertRow(GetPixelAddress(0, r), data + static_cast<size_t>(stored) * row_bytes, width, bits, colors);
    }
    return 1;
}

int DxImage::LoadFromMemory(const void* data, size_t size) {
    if (depth_ != 32 || !data) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        if (size < kBitmapFileHeaderSize) return 0;
        return CreateFromDib(bytes + kBitmapFileHeaderSize, size - kBitmapFileHeaderSize);
    }
    if (size >= 4 && std::memcmp(bytes + 1, "PNG", 3) == 0) {
        // When the direct decode answers 0, the PNG takes the longer way through a packed DIB,
        // where CreateFromDib applies its own checks.
        if (DecodePngDirect(bytes, size, *this)) return 1;
        PackedDib dib = LoadPng(bytes, size);
        if (!dib) return 0;
        return CreateFromDib(dib.data(), dib.size());
    }
    return 0;
}

int DxImage::Load(IArchive* archive, std::u16string_view name) {
    if (archive) {
        PixelBuffer file;
        uint32_t size = 0;
        if (!ReadPictureFile(archive, name, &file, &size)) return 0;
        return LoadFromMemory(file.data(), size);
    }
    uint32_t size = 0;
    void* data = LoadFile(name, nullptr, 0, &size);
    if (!data) return 0;
    const int result = LoadFromMemory(data, size);
    // The block from LoadFile is freed here whether or not the decode worked.
    std::free(data);
    return result;
}

bool ReadPictureFile(IArchive* archive, std::u16string_view name, PixelBuffer* file, uint32_t* size) {
    return ReadArchiveMemberInto(
        archive, name, [&](size_t bytes) -> void* { return file->AllocateForOverwrite(bytes + 1) ? file->data() : nullptr; },
        size);
}

// Nested calls get the same context, so a font selected by an outer caller stays selected for an
// inner one. Null without pixels; the count then stays 0.
DrawContext* DxImage::GetDC() {
    if (dc_count_ > 0) {
        ++dc_count_;
        return dc_.get();
    }
    if (!HasPixels()) return nullptr;
    dc_ = std::make_unique<DrawContext>(*this);
    dc_count_ = 1;
    return dc_.get();
}

// Answers how many GetDC calls are still open. The last release destroys the context, so pointers
// to it end there; a further call changes nothing and answers 0.
uint32_t DxImage::ReleaseDC() {
    if (!dc_ || dc_count_ == 0) return dc_count_;
    if (--dc_count_ == 0) dc_.reset();
    return dc_count_;
}

}  // namespace nesu::DxDraw
