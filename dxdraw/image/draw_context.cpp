/*
 * Looks up size and addresses in the image on each call and changes its pixels in place, row by
 * row. FillRect and Scroll clip to bounds() first; an image without pixels has empty bounds, so
 * they return before Row() could build on a null origin.
 */
#include "dxdraw/image/draw_context.h"

#include <cstring>

#include "dxdraw/image/image.h"
#include "dxdraw/rect_ops.h"

namespace nesu::DxDraw {

int DrawContext::width() const { return image_.HasPixels() ? image_.GetWidth() : 0; }
int DrawContext::height() const { return image_.HasPixels() ? image_.GetRowCount() : 0; }
uint32_t DrawContext::bit_count() const { return image_.GetBitCount(); }
uint8_t* DrawContext::origin() const { return image_.HasPixels() ? image_.GetPixelAddress(0, 0) : nullptr; }
ptrdiff_t DrawContext::pitch() const { return image_.GetPitch(); }

void DrawContext::FillRect(const RECT& area, uint32_t value) {
    const RECT r = IntersectRects(area, bounds());
    if (IsRectEmpty(r)) return;
    const uint32_t bytes = bit_count() / 8;
    if (bytes != 1 && bytes != 4) return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* p = Row(y) + static_cast<size_t>(r.left) * bytes;
        if (bytes == 1) {
            std::memset(p, static_cast<uint8_t>(value), static_cast<size_t>(r.right - r.left));
        } else {
            for (int x = r.left; x < r.right; ++x, p += 4) std::memcpy(p, &value, 4);
        }
    }
}

void DrawContext::Scroll(const RECT& area, int dx, int dy) {
    const RECT box = IntersectRects(area, bounds());
    if (IsRectEmpty(box)) return;
    // Destination: the box moved by (dx, dy), kept inside the box.
    const RECT moved = RectFromXYWH(int64_t{box.left} + dx, int64_t{box.top} + dy, RectWidth(box), RectHeight(box));
    const RECT dest = IntersectRects(moved, box);
    if (IsRectEmpty(dest)) return;
    const size_t bytes = bit_count() / 8;
    const size_t span = static_cast<size_t>(dest.right - dest.left) * bytes;
    auto copy_row = [&](int y) {
        uint8_t* to = Row(y) + static_cast<size_t>(dest.left) * bytes;
        // The source stays inside the box too: in a box of columns 0..10, dx = 3 leaves dest
        // 3..10, read from 0..7.
        const uint8_t* from = Row(y - dy) + static_cast<size_t>(dest.left - dx) * bytes;
        // With dy = 0 source and destination overlap within one row, which memcpy does not allow.
        std::memmove(to, from, span);
    };
    // Rows are copied in the order that reads each source row before it is
    // overwritten.
    if (dy > 0) {
        // With dy = 1 row 5 takes row 4, so row 5 must be written before row 4 is.
        for (int y = dest.bottom - 1; y >= dest.top; --y) copy_row(y);
    } else {
        for (int y = dest.top; y < dest.bottom; ++y) copy_row(y);
    }
}

}  // namespace nesu::DxDraw
