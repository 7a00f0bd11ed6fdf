// DxSurface32::BltQuad and BltTriangle: scan-line rasterisers that map a
// source image onto a quadrilateral or triangle of the target, handing every
// covered pixel to a plain kernel one pixel at a time. Source coordinates are
// interpolated linearly along the edges and across each row in 16.16 fixed
// point.
#include <algorithm>
#include <cmath>

#include "dxdraw/dxsurface/edge_stepper.h"
#include "dxdraw/dxsurface/kernel.h"
#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/rect_ops.h"

namespace nesu::DxDraw {

namespace {

// Fixed-point source coordinates. The values of one row fit in 64 bits, but
// moving them on to the first visible column of a degenerate edge may not,
// so they are kept in 128 bits.
using Fixed = __int128;

Fixed Truncate(double v) { return static_cast<Fixed>(static_cast<int64_t>(v)); }

// Everything one blit needs while it draws spans.
struct Raster {
    DxSurface32* target;
    DxSurface* source;
    DxSurface* mask;  // op 5 only
    BltKernel kernel;
    BLTPARAM work;
    RECT clip;  // inside the target

    // The source (and mask) pixel at (u, v), or null outside.
    bool SourcePixels(Fixed u, Fixed v, const uint8_t** s, const uint8_t** m) const {
        if (u < 0 || v < 0 || u >= source->GetWidth() || v >= source->GetRowCount()) return false;
        *s = source->GetPixelAddress(static_cast<int>(u), static_cast<int>(v));
        *m = nullptr;
        if (mask) {
            if (u >= mask->GetWidth() || v >= mask->GetRowCount()) return false;
            *m = mask->GetPixelAddress(static_cast<int>(u), static_cast<int>(v));
        }
        return true;
    }

    // Source coordinates along an edge at row y: the product is formed in
    // integers, the division in floating point, the result kept as a float.
    static void EdgePoint(const EdgeStepper& e, const EdgeStepper& s, int64_t y, float* u, float* v) {
        const double span = static_cast<double>(e.y1 - e.y0);
        const int64_t dy = y - e.y0;
        *u = static_cast<float>(s.x0 + static_cast<double>(int64_t{s.x1 - s.x0} * dy) / span);
        *v = static_cast<float>(s.y0 + static_cast<double>(int64_t{s.y1 - s.y0} * dy) / span);
    }

    void DrawSpan(int64_t y, const EdgeStepper& a, const EdgeStepper& sa, const EdgeStepper& b,
                  const EdgeStepper& sb) const {
        if (y < clip.top || y >= clip.bottom) return;
        const int64_t xa = a.XAt(y);
        const int64_t xb = b.XAt(y);
        float ua, va, ub, vb;
        EdgePoint(a, sa, y, &ua, &va);
        EdgePoint(b, sb, y, &ub, &vb);
        Fixed u = Truncate(static_cast<double>(ua) * 65536.0);
        Fixed v = Truncate(static_cast<double>(va) * 65536.0);
        Fixed du = 0, dv = 0;
        if (xa != xb) {
            const auto dx = static_cast<double>(xb - xa);
            du = Truncate((static_cast<double>(ub) - ua) * 65536.0 / dx);
            dv = Truncate((static_cast<double>(vb) - va) * 65536.0 / dx);
        }
        int64_t step = 1;
        if (xa > xb) {
            step = -1;
            du = -du;
            dv = -dv;
        }
        // Only the columns inside the clip are visited; the coordinates move
        // on by whole steps to the first of them.
        int64_t first = step > 0 ? std::max<int64_t>(xa, clip.left) : std::min<int64_t>(xa, clip.right - 1);
        int64_t last = step > 0 ? std::min<int64_t>(xb, clip.right - 1) : std::max<int64_t>(xb, clip.left);
        if ((last - first) * step < 0) return;
        const int64_t skipped = (first - xa) * step;
        u += du * skipped;
        v += dv * skipped;
        uint8_t* row = target->GetPixelAddress(0, static_cast<int>(y));
        for (int64_t x = first;; x += step, u += du, v += dv) {
            const uint8_t* s;
            const uint8_t* m;
            if (SourcePixels(u >> 16, v >> 16, &s, &m)) kernel(row + 4 * x, s, m, 1, &work, 0, 0, 0, 1);
            if (x == last) break;
        }
    }
};

// Sets up the blit; false when nothing may be drawn.
bool Prepare(DxSurface32* target, DxSurface* source, const RECT* clip, const BLTPARAM* param, Raster* r) {
    if (!source || !source->HasPixels() || source->GetBitCount() != 32 || !target->HasPixels()) return false;
    r->target = target;
    r->source = source;
    r->work = param ? *param : BLTPARAM{};
    r->work.color |= 0xFF000000u;  // the flags go to the kernel as they are
    const uint32_t index = r->work.flags & BLT_INDEXMASK;
    if (index >= 64 || !PlainKernelTable().entry[index]) return false;
    r->kernel = PlainKernelTable().entry[index];
    r->mask = nullptr;
    const uint32_t op = index & 15;
    if (op == 5 || op == 6) {
        r->mask = r->work.mask;
        if (!r->mask || !r->mask->HasPixels() || r->mask->GetBitCount() != 32) return false;
    }
    r->clip = IntersectRects(clip ? *clip : target->GetClipRect(), target->GetBounds());
    return true;
}

void AddBoundingBox(DxSurface32* target, const int16_t* points, int count, const RECT& clip) {
    int32_t left = points[0], top = points[1], right = points[0], bottom = points[1];
    for (int i = 1; i < count; ++i) {
        left = std::min<int32_t>(left, points[2 * i]);
        right = std::max<int32_t>(right, points[2 * i]);
        top = std::min<int32_t>(top, points[2 * i + 1]);
        bottom = std::max<int32_t>(bottom, points[2 * i + 1]);
    }
    const RECT box = IntersectRects(RECT{left, top, right + 1, bottom + 1}, clip);
    target->AddUpdateRect(&box);
}

}  // namespace

int DxSurface32::BltQuad(const int16_t target[8], DxSurface* source, const int16_t source_points[8], const RECT* clip,
                         const BLTPARAM* param) {
    Raster r;
    if (!target || !source_points || !Prepare(this, source, clip, param, &r)) return 0;
    auto px = [&](int i) { return int32_t{target[2 * i]}; };
    auto py = [&](int i) { return int32_t{target[2 * i + 1]}; };
    auto sx = [&](int i) { return int32_t{source_points[2 * i]}; };
    auto sy = [&](int i) { return int32_t{source_points[2 * i + 1]}; };

    int top = 0;
    for (int i = 1; i < 4; ++i)
        if (py(i) < py(top)) top = i;
    EdgeStepper a, b, sa, sb;
    a.Reset();
    b.Reset();
    sa.Reset();
    sb.Reset();
    int a_near = top, a_far = (top + 1) % 4;
    int b_near = top, b_far = (top + 3) % 4;
    a.Set(px(a_near), py(a_near), px(a_far), py(a_far));
    sa.Set(sx(a_near), sy(a_near), sx(a_far), sy(a_far));
    b.Set(px(b_near), py(b_near), px(b_far), py(b_far));
    sb.Set(sx(b_near), sy(b_near), sx(b_far), sy(b_far));
    int64_t start = py(top);
    for (int band = 0; band < 3; ++band) {
        const int64_t end = std::min(a.y1, b.y1);
        const bool b_ends = a.y1 > b.y1;
        // Both ends of a band are drawn, so a row where bands meet is drawn
        // by each of them.
        if (!a.horizontal() && !b.horizontal()) {
            const int64_t from = std::max<int64_t>(start, r.clip.top);
            const int64_t to = std::min<int64_t>(end, int64_t{r.clip.bottom} - 1);
            for (int64_t y = from; y <= to; ++y) r.DrawSpan(y, a, sa, b, sb);
        }
        if (b_ends) {
            b_near = b_far;
            b_far = (b_far + 3) % 4;
            b.Set(px(b_near), py(b_near), px(b_far), py(b_far));
            sb.Set(sx(b_near), sy(b_near), sx(b_far), sy(b_far));
            start = py(b_near);
        } else {
            a_near = a_far;
            a_far = (a_far + 1) % 4;
            a.Set(px(a_near), py(a_near), px(a_far), py(a_far));
            sa.Set(sx(a_near), sy(a_near), sx(a_far), sy(a_far));
            start = py(a_near);
        }
    }
    AddBoundingBox(this, target, 4, r.clip);
    return 1;
}

int DxSurface32::BltTriangle(const int16_t target[6], DxSurface* source, const int16_t source_points[6],
                             const RECT* clip, const BLTPARAM* param) {
    Raster r;
    if (!target || !source_points || !Prepare(this, source, clip, param, &r)) return 0;
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int i, int j) { return target[2 * i + 1] < target[2 * j + 1]; });
    const int top = order[0], middle = order[1], bottom = order[2];
    auto set = [&](EdgeStepper& e, EdgeStepper& s, int from, int to) {
        e.Set(target[2 * from], target[2 * from + 1], target[2 * to], target[2 * to + 1]);
        s.Set(source_points[2 * from], source_points[2 * from + 1], source_points[2 * to], source_points[2 * to + 1]);
    };
    EdgeStepper a, b, sa, sb;
    a.Reset();
    b.Reset();
    sa.Reset();
    sb.Reset();
    const int bands[2][2] = {{top, middle}, {middle, bottom}};
    for (const auto& band : bands) {
        set(a, sa, band[0], band[1]);
        set(b, sb, top, bottom);
        // Rows from A's start up to, not including, its end: each row once.
        if (!a.horizontal() && !b.horizontal()) {
            const int64_t from = std::max<int64_t>(a.y0, r.clip.top);
            const int64_t to = std::min<int64_t>(a.y1, r.clip.bottom);
            for (int64_t y = from; y < to; ++y) r.DrawSpan(y, a, sa, b, sb);
        }
    }
    AddBoundingBox(this, target, 3, r.clip);
    return 1;
}

}  // namespace nesu::DxDraw
