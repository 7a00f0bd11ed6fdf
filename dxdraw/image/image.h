// DxDraw::DxImage: the program's picture in memory.
//
// An image is a bitmap header with its colour table and a block of pixel
// rows laid out as a Windows DIB: each row padded to 4 bytes, rows stored
// bottom-up for a positive height (the only kind the program makes) and
// top-down for a negative one. Coordinates always count from the top-left
// pixel; GetPitch() is the signed step from one row to the one below it,
// negative for bottom-up images. Save thumbnails keep these rows exactly as
// they are stored, so the layout is part of the data.
//
// The depth is fixed at construction: 32 bits per pixel for every drawing
// surface (bytes blue, green, red, transparency), 8 for the glyph canvas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dxdraw/image/dib.h"
#include "dxdraw/image/pixel_buffer.h"

namespace nesu {
class IArchive;
}

namespace nesu::DxDraw {

class DrawContext;

class DxImage {
public:
    explicit DxImage(uint32_t depth);
    virtual ~DxImage();
    DxImage(const DxImage&) = delete;
    DxImage& operator=(const DxImage&) = delete;

    // Makes the pixels: width 1..16384, height ±1..16384 (negative: rows
    // stored top-down), all pixels zero. Depth 8 gets the grey colour table
    // (entry i = (i, i, i, 0)), depth 32 none. 1, or 0 with no pixels left.
    virtual int Create(int width, int height);
    // As Create, for a caller that writes every pixel byte itself: the
    // pixels are unspecified until then.
    virtual int CreateForOverwrite(int width, int height);

    // Fills a 32-bit image from a packed DIB. `dib` holds `dib_bytes` bytes:
    // the header, its colour table and, when `pixels` is null, the rows
    // behind them; otherwise the rows are the `pixel_bytes` at `pixels`.
    // Checks the header (biSize 40 or more, plain RGB rows or BI_BITFIELDS
    // with the masks of plain 16- or 32-bit rows, at most 256 colours, a
    // size IsPictureSizeAccepted takes), that the rows fit and, for 8 bits,
    // that every index has a colour. 1 or 0; any other depth than 32 gives 0.
    // 1- and 4-bit bitmaps and unusual bit counts load as all-zero pixels.
    virtual int CreateFromDib(const void* dib, size_t dib_bytes, const void* pixels = nullptr, size_t pixel_bytes = 0);

    // Reads a picture file whole and decodes it (see LoadFromMemory): the
    // member `name` of the archive (unpacked), or without an archive the file
    // `name` on the disk. 0 when there is no such file or it does not decode.
    virtual int Load(IArchive* archive, std::u16string_view name);

    // Writes the image as a 24- or 32-bit BMP file. 1, or 0 when the image
    // has no 32-bit pixels or the file cannot be written.
    virtual int SaveBMP24(std::u16string_view path);
    virtual int SaveBMP32(std::u16string_view path);

    // The drawing context over the pixels; calls nest, each GetDC wanting
    // one ReleaseDC. Null for an image without pixels. ReleaseDC returns the
    // number of uses still out.
    virtual DrawContext* GetDC();
    virtual uint32_t ReleaseDC();

    // Decodes picture bytes: "BM" a BMP file (header at byte 14, rows right
    // behind the colour table), bytes 1..3 "PNG" a PNG file; anything else,
    // a file starting with "HBM" included, gives 0. 32-bit images only.
    int LoadFromMemory(const void* data, size_t size);

    int32_t GetWidth() const { return has_header_ ? header_.biWidth : 0; }
    // The header's height: positive for bottom-up rows.
    int32_t GetHeight() const { return has_header_ ? header_.biHeight : 0; }
    // The number of rows, whatever their order.
    int32_t GetRowCount() const { return rows_; }
    size_t GetRowBytes() const { return has_header_ ? DibRowBytes(header_.biBitCount, header_.biWidth) : 0; }
    ptrdiff_t GetPitch() const;
    uint32_t GetBitCount() const { return has_header_ ? header_.biBitCount : 0; }
    uint32_t GetDepth() const { return depth_; }
    bool HasPixels() const { return pixels_.data() != nullptr; }

    // The first byte of pixel (x, y), counted from the top-left. The caller
    // keeps (x, y) inside the image.
    uint8_t* GetPixelAddress(int x, int y) const;
    // The pixel memory as stored (the bottom row first for bottom-up rows).
    uint8_t* GetPixels() const { return pixels_.data(); }
    size_t GetPixelBytes() const { return pixels_.size(); }
    const BITMAPINFOHEADER* GetHeader() const { return has_header_ ? &header_ : nullptr; }
    const std::vector<RGBQUAD>& GetColorTable() const { return colors_; }

protected:
    // Drops pixels, header and colour table.
    void Destroy();

private:
    int SaveBmp(std::u16string_view path, uint32_t bits);
    int Make(int width, int height, bool zero);

    BITMAPINFOHEADER header_{};
    bool has_header_ = false;
    std::vector<RGBQUAD> colors_;
    PixelBuffer pixels_;
    int32_t rows_ = 0;
    std::unique_ptr<DrawContext> dc_;
    uint32_t dc_count_ = 0;
    const uint32_t depth_;
};

// Reads the archive member `name` whole, unpacked, into *file (memory kept
// for pictures, see pixel_buffer.h), its byte count in *size. False when it
// is missing or cannot be read.
bool ReadPictureFile(IArchive* archive, std::u16string_view name, PixelBuffer* file, uint32_t* size);

}  // namespace nesu::DxDraw
