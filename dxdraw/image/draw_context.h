// The drawing context of an image: where code that renders into an image's
// pixels (text, presentation) finds them, with the few raster operations it
// needs. Handed out by DxImage::GetDC and valid until the matching
// ReleaseDC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/geometry.h"

namespace nesu::platform {
class GlyphFace;
}

namespace nesu::DxDraw {

class DxImage;

class DrawContext {
public:
    explicit DrawContext(DxImage& image) : image_(image) {}

    DxImage& image() const { return image_; }
    int width() const;
    int height() const;
    uint32_t bit_count() const;
    // Pixel (0, 0), the top-left one.
    uint8_t* origin() const;
    // Bytes from one row to the row below it (negative for bottom-up rows).
    ptrdiff_t pitch() const;
    uint8_t* Row(int y) const { return origin() + static_cast<ptrdiff_t>(y) * pitch(); }
    RECT bounds() const { return {0, 0, width(), height()}; }

    // Sets every pixel of the part of `area` inside the image to `value`
    // (its low byte for 8-bit images, all of it for 32-bit ones).
    void FillRect(const RECT& area, uint32_t value);
    // Moves the pixels inside `area` by (dx, dy). Pixels that would leave
    // the area are dropped; the part the move uncovers keeps its pixels.
    void Scroll(const RECT& area, int dx, int dy);

    // The font that text drawn and measured through this context uses (not
    // owned); selecting one returns the one selected before. None at first.
    platform::GlyphFace* SelectFont(platform::GlyphFace* font) {
        platform::GlyphFace* previous = font_;
        font_ = font;
        return previous;
    }
    platform::GlyphFace* font() const { return font_; }

private:
    DxImage& image_;
    platform::GlyphFace* font_ = nullptr;
};

}  // namespace nesu::DxDraw
