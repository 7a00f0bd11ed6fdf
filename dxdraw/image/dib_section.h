// DibSection: a plain bitmap holder for the pictures of the dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dxdraw/image/dib.h"
#include "dxdraw/image/pixel_buffer.h"

namespace nesu::DxDraw {

class DibSection {
public:
    DibSection() = default;
    virtual ~DibSection() = default;
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    // A bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel with zeroed pixels;
    // below 16 bits it has a colour table of 2^bits zero entries. Width
    // 1..16384, height ±1..16384 (negative: rows stored top-down). False, and
    // nothing kept, for anything else.
    bool Create(int width, int height, int bits);

    const BITMAPINFOHEADER* header() const { return pixels_.data() ? &header_ : nullptr; }
    size_t header_size() const { return header_size_; }
    size_t row_bytes() const { return row_bytes_; }
    uint8_t* pixels() const { return pixels_.data(); }
    size_t image_size() const { return image_size_; }
    RGBQUAD* color_table() { return colors_.empty() ? nullptr : colors_.data(); }
    uint32_t color_count() const { return static_cast<uint32_t>(colors_.size()); }

private:
    void Reset();

    BITMAPINFOHEADER header_{};
    size_t header_size_ = 0;
    size_t row_bytes_ = 0;
    PixelBuffer pixels_;
    size_t image_size_ = 0;
    std::vector<RGBQUAD> colors_;
};

}  // namespace nesu::DxDraw
