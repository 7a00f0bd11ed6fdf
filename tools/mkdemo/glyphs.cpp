/*
 * Rasterises single lines of text into coverage masks and composes them, with shadow and outline,
 * onto a canvas. Render is the base: Draw tints its mask into a padded layer, and DrawCentered
 * takes the width from Measure before it calls Draw, so centred text is rendered twice. Fonts are
 * cached in fonts_ and live until the Glyphs object is destroyed.
 */
#include "tools/mkdemo/glyphs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/text/font.h"
#include "dxdraw/text/text_context.h"
#include "lib/exception.h"
#include "lib/text.h"

namespace nesu::mkdemo {

namespace {

// Lets unique_ptr give the surface back through Release instead of delete, also when Render throws
// halfway.
struct SurfaceRelease {
    void operator()(DxDraw::DxSurface* s) const { s->Release(); }
};

}  // namespace

Glyphs::~Glyphs() {
    for (auto& [key, font] : fonts_) font->Release();
}

// The pointer is borrowed: the cache keeps it and the destructor releases it. Bold is missing from
// the key because it is only a flag at drawing time. A font that fails to open is released and not
// cached, so the next call tries again.
DxDraw::DxFont* Glyphs::FontFor(Face face, int height) {
    const auto key = std::make_pair(static_cast<int>(face), height);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    auto* font = new DxDraw::DxFont();
    try {
        font->Create(face == Face::kMincho ? u"ＭＳ Ｐ明朝" : u"ＭＳ Ｐゴシック", height);
    } catch (const ExceptionHandle&) {
        font->Release();
        throw std::runtime_error(
            "no Japanese font face could be opened (install fonts-ipafont-gothic and fonts-ipafont-mincho)");
    }
    fonts_[key] = font;
    return font;
}

TextMask Glyphs::Render(std::u16string_view text, Face face, int height, bool bold) {
    DxDraw::DxFont* font = FontFor(face, height);
    // Wide enough that nothing wraps: no character is wider than two cells.
    const int width = static_cast<int>(text.size()) * height * 2 + height;
    std::unique_ptr<DxDraw::DxSurface, SurfaceRelease> surface(DxDraw::CreateSurface(32));
    if (!surface || !surface->Create(width, height + 2)) throw std::runtime_error("text surface");
    // The surface starts opaque black; the glyphs blend white into it, so
    // the red byte is each pixel's coverage.
    DxDraw::TextContext t;
    t.font = font;
    t.box = {0, 0, width, height + 2};
    t.flags = DxDraw::TEXT_ANTIALIAS | DxDraw::TEXT_PROPORTIONAL | (bold ? DxDraw::TEXT_BOLD : 0u);
    t.textColor = 0xFFFFFF;
    if (!t.Begin(surface.get())) throw std::runtime_error("text context");
    // Steps by code point, as a surrogate pair takes two units. Undecodable input ends the loop
    // and keeps the characters drawn so far.
    for (const char16_t* p = text.data(); p < text.data() + text.size();) {
        uint32_t cp = 0;
        const char16_t* next = DecodeUtf16(p, static_cast<int>(text.data() + text.size() - p), &cp);
        if (!next) break;
        surface->PutChar(&t, cp);
        p = next;
    }
    t.End();
    TextMask mask;
    mask.width = t.cursorX;
    mask.height = height + 2;
    mask.coverage = Canvas(std::max(1, mask.width + 2), mask.height);
    const Color white = Rgb(0xFFFFFF);
    // The mask is two columns wider than the pen advance, so the inner bound also respects the
    // surface's own width and never reads past a row.
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < std::min(width, mask.coverage.width()); ++x) {
            const auto* px = static_cast<const uint8_t*>(surface->GetPixelAddress(x, y));
            const float a = static_cast<float>(px[2]) / 255.0f;
            if (a > 0) mask.coverage.Blend(x, y, white, a);
        }
    return mask;
}

int Glyphs::Draw(Canvas& canvas, std::string_view text, float x, float y, const TextStyle& style) {
    const TextMask mask = Render(Utf8ToUtf16(text), style.face, style.height, style.bold);
    // Room for the effect that reaches furthest, plus 3 for the blur. Outline 2 and shadow 4 give
    // pad 7, so the layer grows by 14 both ways; the final Draw subtracts pad again to put the
    // text at (x, y).
    const int pad = static_cast<int>(std::max(style.outline, style.shadow)) + 3;
    Canvas layer(mask.coverage.width() + 2 * pad, mask.coverage.height() + 2 * pad);
    auto tinted = [&](const Color& c, int dx, int dy) {
        Canvas t(layer.width(), layer.height());
        for (int yy = 0; yy < mask.coverage.height(); ++yy)
            for (int xx = 0; xx < mask.coverage.width(); ++xx)
                t.Blend(xx + pad + dx, yy + pad + dy, c, mask.coverage.At(xx, yy)[3]);
        return t;
    };
    if (style.shadow > 0) {
        // Rounds to whole pixels: a shadow of 3 moves by 3 and is blurred by 1.
        const int d = static_cast<int>(style.shadow + 0.5f);
        layer.Draw(tinted(style.shadow_color, d, d).Blurred(std::max(1, d / 2)), 0, 0);
    }
    if (style.outline > 0) {
        // Spread the coverage, then soften it: a halo that follows the letters.
        Canvas halo = tinted(WithAlpha(style.outline_color, 1.0f), 0, 0);
        const int r = static_cast<int>(style.outline + 0.5f);
        Canvas spread(layer.width(), layer.height());
        // Stamps the halo at every offset within a disc of radius r; r = 2 makes 13 copies.
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r) spread.Draw(halo, dx, dy);
        // The outline's own opacity is applied once, here. Had the copies carried 0.6 themselves,
        // two overlapping ones would already reach 0.84.
        layer.Draw(spread.Blurred(1), 0, 0, style.outline_color.a);
    }
    layer.Draw(tinted(style.color, 0, 0), 0, 0);
    canvas.Draw(layer, static_cast<int>(x) - pad, static_cast<int>(y) - pad);
    return mask.width;
}

// Centres on the pen advance and the cell height, not on the ink of the letters.
void Glyphs::DrawCentered(Canvas& canvas, std::string_view text, float cx, float cy, const TextStyle& style) {
    const int w = Measure(Utf8ToUtf16(text), style.face, style.height, style.bold);
    Draw(canvas, text, cx - static_cast<float>(w) / 2, cy - static_cast<float>(style.height) / 2, style);
}

}  // namespace nesu::mkdemo
