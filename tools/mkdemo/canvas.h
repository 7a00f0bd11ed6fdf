// The demo pictures' drawing surface: premultiplied RGBA floats with shapes
// that have soft, anti-aliased edges, gradients, glows, value noise, and
// the crops, scales and blends the screens are composed with.
//
// Coordinates are pixels with (0, 0) the top-left corner of the top-left
// pixel; a pixel's centre is (x + 0.5, y + 0.5). Colours are given straight
// (not premultiplied) as 0xRRGGBB with an opacity.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace nesu::mkdemo {

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};

// 0xRRGGBB with opacity a.
Color Rgb(uint32_t rgb, float a = 1.0f);
Color Mix(const Color& from, const Color& to, float t);
Color WithAlpha(Color c, float a);
// Brightness scaled (a factor above 1 lightens towards white).
Color Shade(const Color& c, float factor);

struct Vec2 {
    float x = 0, y = 0;
};

// A small reproducible random source (the same seed gives the same numbers
// on every platform).
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t Next();
    // Uniform in [0, 1).
    float Unit();
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    int Int(int lo, int hi_inclusive);

private:
    uint64_t state_;
};

// Smooth value noise in 0..1 at (x, y), one cell per unit; Fbm sums octaves.
float ValueNoise(float x, float y, uint32_t seed);
float Fbm(float x, float y, uint32_t seed, int octaves);

float SmoothStep(float edge0, float edge1, float x);

// Signed distance from (x, y) to a box with rounded corners (negative inside).
float RoundBoxDistance(float x, float y, float left, float top, float right, float bottom, float radius);

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, Color fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // The premultiplied pixel (r, g, b, a).
    float* At(int x, int y) { return &px_[(static_cast<size_t>(y) * width_ + x) * 4]; }
    const float* At(int x, int y) const { return &px_[(static_cast<size_t>(y) * width_ + x) * 4]; }

    // c over the pixel with coverage 0..1.
    void Blend(int x, int y, const Color& c, float coverage);
    // Adds light: the colour times amount added to r, g, b (clamped), and
    // the opacity raised as much (for glows on transparent layers).
    void AddLight(int x, int y, const Color& c, float amount);

    // Every pixel: colour from the function of the pixel centre, over what is there.
    void Fill(const std::function<Color(float x, float y)>& shader);
    void Fill(const Color& c);
    // A gradient from top to bottom between stops {position 0..1 of the height, colour}.
    void VerticalGradient(const std::vector<std::pair<float, Color>>& stops, int top = 0, int bottom = -1);

    // A shape given by its signed distance (negative inside) over the box
    // (left, top, right, bottom); `soft` is the width of the edge's fade in
    // pixels. `shader` (optional) colours each covered pixel.
    void Shape(float left, float top, float right, float bottom, const Color& c,
               const std::function<float(float x, float y)>& distance, float soft = 1.0f,
               const std::function<Color(float x, float y)>& shader = nullptr);

    void Circle(float cx, float cy, float r, const Color& c, float soft = 1.0f);
    void Ellipse(float cx, float cy, float rx, float ry, const Color& c, float soft = 1.0f);
    void Ring(float cx, float cy, float r, float width, const Color& c, float soft = 1.0f);
    void Rect(float left, float top, float right, float bottom, const Color& c, float soft = 1.0f);
    void RoundRect(float left, float top, float right, float bottom, float radius, const Color& c,
                   float soft = 1.0f);
    void RoundRectFrame(float left, float top, float right, float bottom, float radius, float width,
                        const Color& c, float soft = 1.0f);
    void Polygon(const std::vector<Vec2>& points, const Color& c, float soft = 1.0f);
    void Line(float x0, float y0, float x1, float y1, float width, const Color& c, float soft = 1.0f);
    // A circular arc of the given stroke width from angle a0 to a1 (radians,
    // 0 to the right, growing clockwise on screen).
    void Arc(float cx, float cy, float r, float a0, float a1, float width, const Color& c, float soft = 1.0f);
    // A radial glow: amount falls from 1 at the centre to 0 at radius.
    void Glow(float cx, float cy, float radius, const Color& c, float strength = 1.0f);
    // A cog wheel: body radius r, `teeth` teeth of height `tooth`, a hole of radius `hole`.
    void Gear(float cx, float cy, float r, float tooth, int teeth, float hole, float angle, const Color& c,
              float soft = 1.0f);

    // src over this canvas with its top-left corner at (x, y).
    void Draw(const Canvas& src, int x, int y, float opacity = 1.0f);
    // Only the colour of src where this canvas is opaque: src over, with the
    // result's opacity kept as this canvas had it.
    void DrawInside(const Canvas& src, int x, int y, float opacity = 1.0f);
    // Multiplies every pixel's opacity (and colour) by the mask value 0..1.
    void MaskWith(const std::function<float(float x, float y)>& mask);

    Canvas Crop(int x, int y, int w, int h) const;
    // Area-averaged resampling to w x h.
    Canvas Scaled(int w, int h) const;
    // A box blur of the given radius, run three times (close to a Gaussian).
    Canvas Blurred(int radius) const;

    // From rows top-down of straight RGBA.
    static Canvas FromRgba(int width, int height, const std::vector<uint8_t>& rgba);
    // Rows top-down of straight RGBA, dithered below one step so that
    // gradients do not band.
    std::vector<uint8_t> ToRgba() const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<float> px_;
};

}  // namespace nesu::mkdemo
