#include "dxdraw/text/glyph_blend.h"

#include <cstring>

namespace nesu::DxDraw {
namespace {

struct Color {
    uint32_t b, g, r;
};

Color Unpack(uint32_t colorref) { return {(colorref >> 16) & 0xFF, (colorref >> 8) & 0xFF, colorref & 0xFF}; }

inline uint8_t Opacity(uint32_t t, uint32_t a) {
    return static_cast<uint8_t>(255 - ((255 - t) * (255 - a) + 255 * a) / 255);
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

void BlendGlyphNormal(const GlyphBlendArea& area, uint32_t colorref) {
    const Color c = Unpack(colorref);
    for (int y = 0; y < area.height; ++y) {
        uint8_t* d = area.target + y * area.target_pitch;
        const uint8_t* l = area.levels + y * area.levels_pitch;
        for (int x = 0; x < area.width; ++x, d += 4) {
            const uint32_t a = static_cast<uint32_t>(l[x]) * 16;
            if (a == 0) continue;
            const uint32_t keep = 255 - a;
            d[0] = static_cast<uint8_t>((d[0] * keep + c.b * a) / 255);
            d[1] = static_cast<uint8_t>((d[1] * keep + c.g * a) / 255);
            d[2] = static_cast<uint8_t>((d[2] * keep + c.r * a) / 255);
            d[3] = Opacity(d[3], a);
        }
    }
}

void BlendGlyphLarge(const GlyphBlendArea& area, uint32_t colorref) {
    const Color c = Unpack(colorref);
    const ptrdiff_t lp = area.levels_pitch;
    for (int y = 0; y < area.height; ++y) {
        uint8_t* d = area.target + y * area.target_pitch;
        const uint8_t* l = area.levels + 4 * y * lp;
        for (int x = 0; x < area.width; ++x, d += 4, l += 4) {
            // Levels are at most 15, so four rows add up without a carry
            // between bytes, and the four byte sums (at most 240) add up in
            // the top byte of the product.
            const uint32_t rows = Load32(l) + Load32(l + lp) + Load32(l + 2 * lp) + Load32(l + 3 * lp);
            const uint32_t a = (rows * 0x01010101u) >> 24;
            if (a == 0) continue;
            const uint32_t t = d[3];
            const uint32_t w = t + a < 255 ? t + a : 255;
            const uint32_t keep = 255 - w;
            d[0] = static_cast<uint8_t>((d[0] * keep + c.b * w) / 255);
            d[1] = static_cast<uint8_t>((d[1] * keep + c.g * w) / 255);
            d[2] = static_cast<uint8_t>((d[2] * keep + c.r * w) / 255);
            d[3] = Opacity(t, a);
        }
    }
}

}  // namespace nesu::DxDraw
