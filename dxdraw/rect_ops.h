// Rectangle arithmetic of the drawing code, with right and bottom exclusive.
// Every operation works in 64 bits so that coordinates near the ends of the
// 32-bit range cannot overflow.
#pragma once

#include <algorithm>
#include <cstdint>

#include "lib/geometry.h"

namespace nesu::DxDraw {

inline bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The common part of a and b; all zero when they do not overlap.
inline RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r)) return RECT{};
    return r;
}

// The smallest rectangle holding a and b; an empty one adds nothing.
inline RECT UnionRects(const RECT& a, const RECT& b) {
    if (IsRectEmpty(a)) return IsRectEmpty(b) ? RECT{} : b;
    if (IsRectEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// {x, y, x + w, y + h} limited to the 32-bit range.
inline RECT RectFromXYWH(int64_t x, int64_t y, int64_t w, int64_t h) {
    auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return RECT{clamp(x), clamp(y), clamp(x + w), clamp(y + h)};
}

inline int64_t RectWidth(const RECT& r) { return static_cast<int64_t>(r.right) - r.left; }
inline int64_t RectHeight(const RECT& r) { return static_cast<int64_t>(r.bottom) - r.top; }

}  // namespace nesu::DxDraw
