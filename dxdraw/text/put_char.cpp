// DxSurface32::PutChar: one character of a text record laid out in its box
// and drawn with its copies.
#include <algorithm>

#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/image/draw_context.h"
#include "dxdraw/rect_ops.h"
#include "dxdraw/text/text_context.h"
#include "lib/debug.h"
#include "lib/report_sites.h"

namespace nesu::DxDraw {
namespace {

// A record without a callback answers 0 to every event, so by default a full box is scrolled.
int Notify(TextContext& t, DxSurface* target, int event, uint32_t c) {
    return t.callback ? t.callback(&t, target, event, c) : 0;
}

// Ends the record however the character leaves PutChar: the callback may
// throw.
class BeginScope {
public:
    explicit BeginScope(TextContext& t) : t_(t) {}
    ~BeginScope() { t_.End(); }
    BeginScope(const BeginScope&) = delete;
    BeginScope& operator=(const BeginScope&) = delete;

private:
    TextContext& t_;
};

// Holds the image's drawing context for one scope. GetDC may give null, so get() has to be tested
// before use, and ReleaseDC is then skipped.
class ContextScope {
public:
    explicit ContextScope(DxImage& image) : image_(image), dc_(image.GetDC()) {}
    ~ContextScope() {
        if (dc_) image_.ReleaseDC();
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
    DrawContext* get() const { return dc_; }

private:
    DxImage& image_;
    DrawContext* dc_;
};

}  // namespace

int DxSurface::PutChar(TextContext* /*text*/, uint32_t /*c*/) { return 0; }

int DxSurface32::PutChar(TextContext* text, uint32_t c) {
    if (!text) return 0;
    TextContext& t = *text;
    if (t.callback && t.callback(&t, this, TEXTEVENT_BEFORE, c) == 1) return 1;
    if (!t.Begin(this)) return 0;
    // Constructed only once Begin has succeeded: a refused Begin does not raise the count, so no
    // End may follow it.
    BeginScope begun(t);

    SIZE size;
    t.MeasureChar(&size, t.glyph.dc, c);
    const int32_t w = size.cx + t.extraX;
    const int32_t h = size.cy + t.extraY;
    const int64_t box_width = RectWidth(t.box);
    const int64_t box_height = RectHeight(t.box);

    // Summed in 64 bits so that a large cursor cannot overflow. A character ending exactly on the
    // edge still fits: in a box 100 wide, a width of 16 stays on the line at cursor 84 and wraps
    // at 85.
    if (int64_t{t.cursorX} + w > box_width) {
        t.cursorY += h;
        t.cursorX = 0;
        Notify(t, this, TEXTEVENT_WRAPPED, c);
    }
    if (t.cursorY >= box_height) {
        if (Notify(t, this, TEXTEVENT_BOXFULL, 0) == 0) {
            ContextScope dc(*this);
            if (dc.get()) dc.get()->Scroll(t.box, 0, -h);
        }
        // The step back and the clearing below happen even when the callback refused the scroll.
        // In a box 48 high with h = 16, cursor 48 becomes 32 and the last 16 rows are cleared.
        t.cursorY -= h;
        // The uncovered strip, never above the box and never off the surface.
        const RECT strip{t.box.left, static_cast<int32_t>(std::max<int64_t>(t.box.top, int64_t{t.box.bottom} - h)),
                         t.box.right, t.box.bottom};
        const RECT cut = IntersectRects(strip, GetBounds());
        if (!IsRectEmpty(cut)) Fill(&cut, 0, 0);
        AddUpdateRect(&t.box);
    }

    NESU_ASSERT_SITE(t.font, u"pData->pFont", sites::kPutCharNoFont);
    if (!t.font) return 0;
    return PutCharCell(t, c, size);
}

int DxSurface32::PutCharCell(TextContext& t, uint32_t c, const SIZE& s) {
    ContextScope dc(*this);
    if (!dc.get()) return 0;
    // A line feed draws nothing and does not scroll; if the cursor now stands at the box's bottom,
    // the next PutChar makes room.
    if (c == 10) {
        t.cursorX = 0;
        t.cursorY += s.cy;
        Notify(t, this, TEXTEVENT_LINEFEED, c);
        return 1;
    }
    const int x = t.box.left + t.cursorX;
    const int y = t.box.top + t.cursorY;
    const bool bold = (t.flags & TEXT_BOLD) != 0;
    const bool outline = (t.flags & (TEXT_OUTLINE | TEXT_OUTLINEONLY)) != 0;
    auto draw = [&](int dx, int dy, COLORREF color) {
        RECT drawn;
        t.font->DrawGlyph(&t.glyph, dx, dy, c, color, s, &drawn);
        if (!IsRectEmpty(drawn)) AddUpdateRect(&drawn);
    };
    // The ring of eight around (cx, cy), row by row.
    auto ring = [&](int cx, int cy, COLORREF color) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0) draw(cx + dx, cy + dy, color);
    };

    // Layers go from back to front: shadow, outline, text. The outlined shadow fills offsets 0 to
    // 2 both ways, and bold adds the column at x + 3, which matches the bold outline below moved
    // by one pixel.
    if (t.flags & TEXT_SHADOW) {
        draw(x + 1, y + 1, t.shadowColor);
        if (outline) {
            ring(x + 1, y + 1, t.shadowColor);
            if (bold)
                for (int dy = 0; dy <= 2; ++dy) draw(x + 3, y + dy, t.shadowColor);
        } else if (bold) {
            draw(x + 2, y + 1, t.shadowColor);
        }
    }
    if (outline) {
        ring(x, y, t.outlineColor);
        // The bold copy sits at x + 1, so its outline reaches one column beyond the ring.
        if (bold)
            for (int dy = -1; dy <= 1; ++dy) draw(x + 2, y + dy, t.outlineColor);
    }
    if (!(t.flags & TEXT_OUTLINEONLY)) {
        draw(x, y, t.textColor);
        if (bold) draw(x + 1, y, t.textColor);
    }
    t.cursorX += s.cx;

    // Covers all the copies drawn above. An 8 x 16 character with bold, shadow and outline gives
    // 10 x 17, then 12 x 19 from (x - 1, y - 1), whose right edge x + 11 is that of the shadow
    // copy at x + 3.
    const int64_t width = int64_t{s.cx} + (bold ? 1 : 0) + ((t.flags & TEXT_SHADOW) ? 1 : 0);
    const int64_t height = int64_t{s.cy} + ((t.flags & TEXT_SHADOW) ? 1 : 0);
    const RECT cell = outline ? RectFromXYWH(int64_t{x} - 1, int64_t{y} - 1, width + 2, height + 2)
                              : RectFromXYWH(x, y, width, height);
    AddUpdateRect(&cell);
    Notify(t, this, TEXTEVENT_DRAWN, c);
    return 1;
}

}  // namespace nesu::DxDraw
