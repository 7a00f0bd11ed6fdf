/*
 * Draws pictures in memory on a canvas of float RGBA pixels whose colour is kept multiplied by
 * alpha, while the colours passed in are not. Most outlines go through Shape, which turns a signed
 * distance into coverage and hands each pixel to Blend; glows add light instead. Cropping, scaling
 * and blurring return new canvases and leave the source as it was. Noise and random numbers depend
 * on coordinates, seeds and call order alone, so the same calls give the same picture. FromRgba
 * and ToRgba convert between this form and plain bytes.
 */
#include "tools/mkdemo/canvas.h"

#include <algorithm>
#include <cmath>

namespace nesu::mkdemo {

namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Mixes the bits so that neighbouring inputs give unrelated results. Every step can be undone, so
// different inputs never share a result.
uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// A repeatable value from 0 up to but not including 1 for a lattice point. The upper 24 bits are
// used because a float holds that many exactly; more could round up to 1. Negative coordinates
// simply wrap to unsigned.
float HashUnit(int x, int y, uint32_t seed) {
    const uint32_t h = Hash(static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                            seed * 0xCB1AB31Fu);
    return static_cast<float>(h >> 8) / 16777216.0f;
}

// Projects the point onto the line and clamps the foot to the segment. From (0,0) to (10,0), the
// point (13,4) gives t = 1.3, clamped to 1, and so the distance 5 to the end. A segment of no
// length is treated as the point a.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = Clamp01(t);
    const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Brings an angle into the turn that starts at 0. fmod keeps the sign, so a negative rest needs
// one more turn: -π/2 becomes 3π/2.
float Wrap(float a) {
    const float two_pi = 2 * kPi;
    a = std::fmod(a, two_pi);
    return a < 0 ? a + two_pi : a;
}

}  // namespace

// Takes 0xRRGGBB. The colour is not multiplied by the alpha; that happens when it is blended.
Color Rgb(uint32_t rgb, float a) {
    return Color{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(rgb & 0xFF) / 255.0f, a};
}

// t is not limited here, so values outside 0 to 1 run past the two colours; callers clamp where
// that matters.
Color Mix(const Color& from, const Color& to, float t) {
    return Color{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                 from.a + (to.a - from.a) * t};
}

Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

// Up to 1 the factor darkens towards black, above 1 it moves towards white, which is reached at 2.
// A channel of 0.4 with factor 1.5 becomes 0.4 + 0.6 * 0.5 = 0.7. Alpha is kept.
Color Shade(const Color& c, float factor) {
    if (factor <= 1) return Color{c.r * factor, c.g * factor, c.b * factor, c.a};
    const float t = Clamp01(factor - 1);
    return Color{c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

// Each call moves the state on, so adding or dropping a call changes all the numbers drawn after
// it.
uint32_t Rng::Next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

// Keeps 24 bits, as many as a float holds exactly, so the result stays below 1.
float Rng::Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }

// Both ends are included: Int(1, 6) adds a remainder of 0 to 5 to 1. hi_inclusive must not be
// below lo, since one below would make the divisor 0.
int Rng::Int(int lo, int hi_inclusive) {
    return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi_inclusive - lo + 1));
}

// Rises from 0 to 1 between the edges with a flat start and end; a quarter of the way gives about
// 0.16. The edges must differ because their distance is the divisor.
float SmoothStep(float edge0, float edge1, float x) {
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Blends the random values of the four lattice points around the position. floor rather than a
// plain cast keeps the cells even below zero: -0.25 lies in cell -1 at 0.75. Smoothing tx and ty
// makes the slope zero at the cell borders, so no creases show there.
float ValueNoise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = HashUnit(ix, iy, seed), b = HashUnit(ix + 1, iy, seed);
    const float c = HashUnit(ix, iy + 1, seed), d = HashUnit(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Adds layers of finer and weaker noise, each with its own seed. Dividing by the sum of the
// weights keeps the range of a single layer: three octaves weigh 0.5 + 0.25 + 0.125 = 0.875. At
// least one octave is needed, or that sum is 0.
float Fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // The scale grows by 2.03 and not 2, so the lattice lines of the layers do not fall on
        // each other throughout the picture.
        sum += amp * ValueNoise(x, y, seed + static_cast<uint32_t>(i) * 101u);
        norm += amp;
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// The pixels start fully transparent, and a fill colour with alpha 0 leaves them so.
Canvas::Canvas(int width, int height, Color fill)
    : width_(width), height_(height), px_(static_cast<size_t>(width) * height * 4, 0.0f) {
    if (fill.a > 0) Fill(fill);
}

// Lays a colour over the pixel. c is not premultiplied, so it is multiplied by a here, while the
// stored pixel already is and is just weakened by 1 - a. Positions off the canvas are ignored,
// which lets callers draw across the border. Half-transparent white over opaque black gives 0.5 in
// each colour and alpha 1.
void Canvas::Blend(int x, int y, const Color& c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const float a = Clamp01(c.a * coverage);
    if (a <= 0) return;
    float* p = At(x, y);
    p[0] = c.r * a + p[0] * (1 - a);
    p[1] = c.g * a + p[1] * (1 - a);
    p[2] = c.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
}

void Canvas::AddLight(int x, int y, const Color& c, float amount) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || amount <= 0) return;
    float* p = At(x, y);
    // Alpha is raised first because it is the limit for the colour channels below: a premultiplied
    // channel may not exceed its alpha. On an opaque pixel the light saturates at 1.
    p[3] = std::min(1.0f, p[3] + amount * c.a);
    p[0] = std::min(p[3], p[0] + c.r * amount * c.a);
    p[1] = std::min(p[3], p[1] + c.g * amount * c.a);
    p[2] = std::min(p[3], p[2] + c.b * amount * c.a);
}

void Canvas::Fill(const std::function<Color(float, float)>& shader) {
    // The shader is asked at pixel centres, hence the added half.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) Blend(x, y, shader(x + 0.5f, y + 0.5f), 1.0f);
}

void Canvas::Fill(const Color& c) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) Blend(x, y, c, 1.0f);
}

// The stops must be in ascending order, with 0 at top and 1 at bottom; a negative bottom means the
// canvas height. Rows off the canvas are skipped, but positions still count from the given top, so
// a gradient that begins above the canvas is cut and not squeezed.
void Canvas::VerticalGradient(const std::vector<std::pair<float, Color>>& stops, int top, int bottom) {
    if (stops.empty()) return;
    if (bottom < 0) bottom = height_;
    const float span = static_cast<float>(std::max(1, bottom - top));
    for (int y = std::max(0, top); y < std::min(height_, bottom); ++y) {
        const float t = (y + 0.5f - top) / span;
        Color c = stops.front().second;
        for (size_t i = 1; i < stops.size(); ++i) {
            if (t <= stops[i].first) {
                const float t0 = stops[i - 1].first, t1 = stops[i].first;
                // Clamping gives rows before the first stop its colour. Two stops at the same
                // place would divide by zero, so the later colour is taken. Rows after the last
                // stop keep the last colour set by the loop.
                c = Mix(stops[i - 1].second, stops[i].second, t1 > t0 ? Clamp01((t - t0) / (t1 - t0)) : 1.0f);
                break;
            }
            c = stops[i].second;
        }
        for (int x = 0; x < width_; ++x) Blend(x, y, c, 1.0f);
    }
}

// distance must be negative inside the outline and positive outside, in pixels. The box limits the
// work and must enclose the shape; it is widened for the soft edge and cut to the canvas. If a
// shader is given, it replaces c.
void Canvas::Shape(float left, float top, float right, float bottom, const Color& c,
                   const std::function<float(float, float)>& distance, float soft,
                   const std::function<Color(float, float)>& shader) {
    const float pad = soft + 1;
    const int x0 = std::max(0, static_cast<int>(std::floor(left - pad)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top - pad)));
    const int x1 = std::min(width_, static_cast<int>(std::ceil(right + pad)));
    const int y1 = std::min(height_, static_cast<int>(std::ceil(bottom + pad)));
    // Keeps the division below defined when soft is 0 and leaves an almost hard edge.
    const float s = std::max(soft, 0.05f);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = distance(px, py);
            // The soft band is centred on the outline. With soft 2, coverage is 1 from one pixel
            // inside, 0.5 on the outline and 0 from one pixel outside.
            const float coverage = Clamp01(0.5f - d / s);
            if (coverage <= 0) continue;
            Blend(x, y, shader ? shader(px, py) : c, coverage);
        }
}

void Canvas::Circle(float cx, float cy, float r, const Color& c, float soft) {
    Shape(cx - r, cy - r, cx + r, cy + r, c,
          [=](float x, float y) { return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r; }, soft);
}

void Canvas::Ellipse(float cx, float cy, float rx, float ry, const Color& c, float soft) {
    Shape(cx - rx, cy - ry, cx + rx, cy + ry, c,
          [=](float x, float y) {
              // Scaling by the radii turns the ellipse into a unit circle. With radii 20 and 10, a
              // point one pixel beyond the long end has k = 1.05 and distance 0.5, so the edge
              // there is twice as soft as at the short end.
              const float nx = (x - cx) / rx, ny = (y - cy) / ry;
              const float k = std::sqrt(nx * nx + ny * ny);
              // Distance scaled by the smaller radius: exact enough for soft edges.
              return (k - 1) * std::min(rx, ry);
          },
          soft);
}

void Canvas::Ring(float cx, float cy, float r, float width, const Color& c, float soft) {
    Shape(cx - r - width, cy - r - width, cx + r + width, cy + r + width, c,
          [=](float x, float y) {
              // r is the middle of the band: radius 20 and width 4 cover 18 to 22.
              return std::fabs(std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r) - width / 2;
          },
          soft);
}

void Canvas::Rect(float left, float top, float right, float bottom, const Color& c, float soft) {
    RoundRect(left, top, right, bottom, 0, c, soft);
}

// Signed distance to a box with round corners, measured from an inner box shrunk by the radius.
// For a 10 by 10 box with radius 2, the centre gives -3 - 2 = -5, and the corner gives 2.83 - 2 =
// 0.83, so it lies outside. The radius is limited to half the shorter side.
float RoundBoxDistance(float x, float y, float left, float top, float right, float bottom, float radius) {
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    const float hx = (right - left) / 2, hy = (bottom - top) / 2;
    const float r = std::min({radius, hx, hy});
    const float qx = std::fabs(x - cx) - (hx - r), qy = std::fabs(y - cy) - (hy - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

void Canvas::RoundRect(float left, float top, float right, float bottom, float radius, const Color& c, float soft) {
    Shape(left, top, right, bottom, c,
          [=](float x, float y) { return RoundBoxDistance(x, y, left, top, right, bottom, radius); }, soft);
}

void Canvas::RoundRectFrame(float left, float top, float right, float bottom, float radius, float width,
                            const Color& c, float soft) {
    Shape(left, top, right, bottom, c,
          [=](float x, float y) {
              // Moves the middle of the band inwards by half the width, so the frame lies inside
              // the rectangle with its outer edge on the outline.
              return std::fabs(RoundBoxDistance(x, y, left, top, right, bottom, radius) + width / 2) - width / 2;
          },
          soft);
}

// The outline closes itself from the last point to the first. Fewer than three points draw
// nothing.
void Canvas::Polygon(const std::vector<Vec2>& points, const Color& c, float soft) {
    if (points.size() < 3) return;
    float left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (const Vec2& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    Shape(left, top, right, bottom, c,
          [&points](float x, float y) {
              float best = 1e30f;
              bool inside = false;
              // The nearest edge gives the distance, and the number of edges crossed to the right
              // of the point gives the sign, so areas covered twice count as outside.
              for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                  const Vec2& a = points[i];
                  const Vec2& b = points[j];
                  best = std::min(best, SegmentDistance(x, y, a.x, a.y, b.x, b.y));
                  // The first test passes just for edges with ends on different sides of y, so the
                  // division cannot be by zero and horizontal edges are skipped.
                  if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
              }
              return inside ? -best : best;
          },
          soft);
}

// The distance to a segment gives the line round ends, and a line of no length becomes a dot.
void Canvas::Line(float x0, float y0, float x1, float y1, float width, const Color& c, float soft) {
    const float h = width / 2;
    Shape(std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h, c,
          [=](float x, float y) { return SegmentDistance(x, y, x0, y0, x1, y1) - h; }, soft);
}

// Runs from a0 towards growing angles, which is clockwise as y points down, for less than one
// turn. From 3π/2 to π/2 it passes through 0.
void Canvas::Arc(float cx, float cy, float r, float a0, float a1, float width, const Color& c, float soft) {
    const float span = Wrap(a1 - a0);
    const float h = width / 2;
    const float ex0 = cx + r * std::cos(a0), ey0 = cy + r * std::sin(a0);
    const float ex1 = cx + r * std::cos(a1), ey1 = cy + r * std::sin(a1);
    Shape(cx - r - h, cy - r - h, cx + r + h, cy + r + h, c,
          [=](float x, float y) {
              const float ang = Wrap(std::atan2(y - cy, x - cx) - a0);
              if (ang <= span) return std::fabs(std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r) - h;
              // Outside the sweep the distance to the nearer end point counts, which gives round
              // ends.
              const float d0 = std::sqrt((x - ex0) * (x - ex0) + (y - ey0) * (y - ey0));
              const float d1 = std::sqrt((x - ex1) * (x - ex1) + (y - ey1) * (y - ey1));
              return std::min(d0, d1) - h;
          },
          soft);
}

// Light that fades to nothing at the radius. The fall is squared, so halfway out a quarter of the
// strength is left.
void Canvas::Glow(float cx, float cy, float radius, const Color& c, float strength) {
    const int x0 = std::max(0, static_cast<int>(cx - radius)), x1 = std::min(width_, static_cast<int>(cx + radius) + 1);
    const int y0 = std::max(0, static_cast<int>(cy - radius)), y1 = std::min(height_, static_cast<int>(cy + radius) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy)) / radius;
            if (d >= 1) continue;
            const float t = (1 - d) * (1 - d);
            AddLight(x, y, c, t * strength);
        }
}

// Angles bend the rim between r and r + tooth, and hole cuts out the middle. teeth is a whole
// number, so the wave joins where atan2 jumps from π to -π.
void Canvas::Gear(float cx, float cy, float r, float tooth, int teeth, float hole, float angle, const Color& c,
                  float soft) {
    const float outer = r + tooth;
    Shape(cx - outer, cy - outer, cx + outer, cy + outer, c,
          [=](float x, float y) {
              const float dx = x - cx, dy = y - cy;
              const float dist = std::sqrt(dx * dx + dy * dy);
              const float a = std::atan2(dy, dx) - angle;
              // A square-ish wave around the rim: teeth half of the turn.
              const float wave = std::cos(a * static_cast<float>(teeth));
              // The narrow step around zero gives the teeth sloping sides and flat tops instead of
              // a plain wave.
              const float rim = r + tooth * SmoothStep(-0.25f, 0.25f, wave);
              const float body = dist - rim;
              const float inner = hole - dist;
              // The larger of two distances keeps what is inside both: within the rim and outside
              // the hole.
              return std::max(body, inner);
          },
          soft);
}

namespace {

// Calls blend(source pixel, target pixel) for every pixel of src placed
// with its top-left corner at (x, y) that lands on the target.
template <class Blend>
void ForEachOverlap(Canvas& target, const Canvas& src, int x, int y, Blend blend) {
    // Starts at the first source row and column that land on the target: with x = -3, source
    // column 3 falls on column 0. Without overlap the loops do not run.
    for (int sy = std::max(0, -y); sy < std::min(src.height(), target.height() - y); ++sy)
        for (int sx = std::max(0, -x); sx < std::min(src.width(), target.width() - x); ++sx)
            blend(src.At(sx, sy), target.At(x + sx, y + sy));
}

}  // namespace

// The source is already multiplied by its alpha, so its colour is scaled by the opacity alone;
// using a there would darken soft edges.
void Canvas::Draw(const Canvas& src, int x, int y, float opacity) {
    ForEachOverlap(*this, src, x, y, [opacity](const float* s, float* d) {
        const float a = s[3] * opacity;
        if (a <= 0) return;
        for (int i = 0; i < 3; ++i) d[i] = s[i] * opacity + d[i] * (1 - a);
        d[3] = a + d[3] * (1 - a);
    });
}

// Paints over what is already there and leaves the target's alpha alone, so the picture keeps its
// outline. The source colour is scaled by that alpha: opaque white on a pixel with alpha 0.5 gives
// 0.5, which is white at half strength.
void Canvas::DrawInside(const Canvas& src, int x, int y, float opacity) {
    ForEachOverlap(*this, src, x, y, [opacity](const float* s, float* d) {
        if (d[3] <= 0) return;
        // Inside: the source's colour covers the pixel's colour in proportion.
        const float a = s[3] * opacity;
        for (int i = 0; i < 3; ++i) d[i] = s[i] * opacity * d[3] + d[i] * (1 - a);
    });
}

void Canvas::MaskWith(const std::function<float(float, float)>& mask) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const float m = Clamp01(mask(x + 0.5f, y + 0.5f));
            float* p = At(x, y);
            // Alpha and colour shrink together, which keeps the pixel premultiplied.
            for (int i = 0; i < 4; ++i) p[i] *= m;
        }
}

// The area may reach beyond the canvas; what lies outside stays transparent.
Canvas Canvas::Crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx) {
            const int fx = x + sx, fy = y + sy;
            if (fx < 0 || fy < 0 || fx >= width_ || fy >= height_) continue;
            std::copy_n(At(fx, fy), 4, out.At(sx, sy));
        }
    return out;
}

// Each new pixel is the average of the source area it covers, with partly covered pixels counted
// in part. From width 5 to 2 the first pixel takes columns 0, 1 and half of 2, divided by 2.5.
// Premultiplied colour keeps transparent pixels from tinting the edges.
Canvas Canvas::Scaled(int w, int h) const {
    Canvas out(w, h);
    const double fx = static_cast<double>(width_) / w, fy = static_cast<double>(height_) / h;
    for (int y = 0; y < h; ++y) {
        const double y0 = y * fy, y1 = (y + 1) * fy;
        for (int x = 0; x < w; ++x) {
            const double x0 = x * fx, x1 = (x + 1) * fx;
            double sum[4] = {0, 0, 0, 0}, area = 0;
            for (int sy = static_cast<int>(y0); sy < std::min(height_, static_cast<int>(std::ceil(y1))); ++sy) {
                const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                if (wy <= 0) continue;
                for (int sx = static_cast<int>(x0); sx < std::min(width_, static_cast<int>(std::ceil(x1))); ++sx) {
                    const double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                    if (wx <= 0) continue;
                    const float* p = At(sx, sy);
                    for (int i = 0; i < 4; ++i) sum[i] += p[i] * wx * wy;
                    area += wx * wy;
                }
            }
            float* o = out.At(x, y);
            for (int i = 0; i < 4; ++i) o[i] = area > 0 ? static_cast<float>(sum[i] / area) : 0;
        }
    }
    return out;
}

// Three box averages in a row come close to a Gaussian blur. In each pass the rows go from a to b
// and the columns back to a, as a pixel must not read neighbours already averaged in the same
// direction. A radius of 0 or less returns a plain copy.
Canvas Canvas::Blurred(int radius) const {
    Canvas a = *this;
    if (radius <= 0) return a;
    Canvas b(width_, height_);
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                float s[4] = {0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    // Beyond the border the edge pixel is repeated, so the sum still has 2 *
                    // radius + 1 parts and the borders do not fade.
                    const float* p = a.At(std::clamp(x + k, 0, width_ - 1), y);
                    for (int i = 0; i < 4; ++i) s[i] += p[i];
                }
                for (int i = 0; i < 4; ++i) b.At(x, y)[i] = s[i] * norm;
            }
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                float s[4] = {0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    const float* p = b.At(x, std::clamp(y + k, 0, height_ - 1));
                    for (int i = 0; i < 4; ++i) s[i] += p[i];
                }
                for (int i = 0; i < 4; ++i) a.At(x, y)[i] = s[i] * norm;
            }
    }
    return a;
}

// rgba must hold four bytes for each pixel, row by row, with colour not multiplied by alpha; it is
// multiplied here.
Canvas Canvas::FromRgba(int width, int height, const std::vector<uint8_t>& rgba) {
    Canvas c(width, height);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        const float a = rgba[i * 4 + 3] / 255.0f;
        for (int k = 0; k < 3; ++k) c.px_[i * 4 + k] = rgba[i * 4 + k] / 255.0f * a;
        c.px_[i * 4 + 3] = a;
    }
    return c;
}

std::vector<uint8_t> Canvas::ToRgba() const {
    std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
    size_t o = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const float* p = At(x, y);
            const float a = Clamp01(p[3]);
            // A fixed seed makes the pattern the same on every run. With the half added below, the
            // offset is 0 to 1 before the cut to a whole number, so 100.3 becomes 101 in about
            // three pixels of ten and smooth gradients show no bands. Alpha is rounded without it.
            const float dither = HashUnit(x, y, 78) - 0.5f;
            for (int i = 0; i < 3; ++i) {
                // Undoes the premultiplication; a transparent pixel has no colour to recover and
                // becomes 0.
                const float straight = a > 0 ? p[i] / a : 0;
                out[o++] = static_cast<uint8_t>(std::clamp(straight * 255.0f + 0.5f + dither, 0.0f, 255.0f));
            }
            out[o++] = static_cast<uint8_t>(std::clamp(a * 255.0f + 0.5f, 0.0f, 255.0f));
        }
    return out;
}

}  // namespace nesu::mkdemo
