// Blending glyph coverage into 32-bit pixels.
//
// Pixels are bytes B, G, R, T (T the transparency, 0 opaque, 255
// invisible); the colour is a COLORREF (red in the low byte). Coverage a is
// 0..240; a pixel with a = 0 is left as it is. Every division is an integer
// division by 255.
//   normal font (mode 1), a = level x 16:
//     B, G, R := (d x (255 - a) + c x a) / 255
//   large font (mode 0), a = the sum of the 16 levels of a 4 x 4 block:
//     w := min(255, T + a); B, G, R := (d x (255 - w) + c x w) / 255
//     so on invisible pixels the colour is taken whole and soft edges of
//     text on a transparent surface keep the text's colour
//   both: T := 255 - ((255 - T) x (255 - a) + 255 x a) / 255
#pragma once

#include <cstddef>
#include <cstdint>

namespace nesu::DxDraw {

struct GlyphBlendArea {
    uint8_t* target;           // the first pixel written
    ptrdiff_t target_pitch;    // bytes from a target row to the one below
    const uint8_t* coverage;   // one value per pixel
    ptrdiff_t coverage_pitch;  // bytes from a coverage row to the one below
    int width;                 // pixels
    int height;
};

// Coverage values are levels 0..15 (a = level x 16).
void BlendGlyphNormal(const GlyphBlendArea& area, uint32_t colorref);
// Coverage values are block sums 0..240.
void BlendGlyphLarge(const GlyphBlendArea& area, uint32_t colorref);

// The sums of the 4 x 4 blocks of levels (each at most 15): out[y][x] sums
// levels rows 4y..4y+3, columns 4x..4x+3.
void SumGlyphBlocks(const uint8_t* levels, ptrdiff_t levels_pitch, int width, int height, uint8_t* out,
                    ptrdiff_t out_pitch);

}  // namespace nesu::DxDraw
