// Blending glyph coverage into 32-bit pixels.
//
// Pixels are bytes B, G, R, T (T the transparency, 0 opaque, 255
// invisible); the colour is a COLORREF (red in the low byte). Coverage a is
// 0..240; a pixel with a = 0 is left as it is. Every division is an integer
// division by 255.
//   normal (one level per pixel, a = level x 16):
//     B, G, R := (d x (255 - a) + c x a) / 255
//   large (the 16 levels of a 4 x 4 block summed):
//     w := min(255, T + a); B, G, R := (d x (255 - w) + c x w) / 255
//     so on invisible pixels the colour is taken whole and soft edges of
//     text on a transparent surface keep the text's colour
//   both: T := 255 - ((255 - T) x (255 - a) + 255 x a) / 255
#pragma once

#include <cstddef>
#include <cstdint>

namespace nesu::DxDraw {

struct GlyphBlendArea {
    uint8_t* target;          // the first pixel written
    ptrdiff_t target_pitch;   // bytes from a target row to the one below
    const uint8_t* levels;    // the level (block) read for that pixel
    ptrdiff_t levels_pitch;   // bytes from a level row to the one below
    int width;                // pixels
    int height;
};

// `levels` steps one level per pixel.
void BlendGlyphNormal(const GlyphBlendArea& area, uint32_t colorref);
// `levels` steps four levels per pixel and four rows per row; the block of
// each pixel lies inside the level image.
void BlendGlyphLarge(const GlyphBlendArea& area, uint32_t colorref);

}  // namespace nesu::DxDraw
