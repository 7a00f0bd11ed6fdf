// EdgeStepper: one edge of a scan-line rasteriser, the x of the line at any
// row. The slopes keep their earlier values when an edge is vertical or
// horizontal, as the rasterisers rely on.
#pragma once

#include <cstdint>

namespace nesu::DxDraw {

struct EdgeStepper {
    static constexpr uint32_t kVertical = 1;    // x0 == x1
    static constexpr uint32_t kHorizontal = 2;  // y0 == y1

    double slope = 0.0;          // dy / dx
    double inverse_slope = 0.0;  // dx / dy
    uint32_t flags = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    void Reset() { *this = EdgeStepper{}; }

    void Set(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1) {
        x0 = ax0;
        y0 = ay0;
        x1 = ax1;
        y1 = ay1;
        flags = 0;
        if (x0 == x1)
            flags |= kVertical;
        else
            slope = static_cast<double>(y1 - y0) / static_cast<double>(x1 - x0);
        if (y0 == y1)
            flags |= kHorizontal;
        else
            inverse_slope = static_cast<double>(x1 - x0) / static_cast<double>(y1 - y0);
    }

    bool horizontal() const { return (flags & kHorizontal) != 0; }

    // x0 when the slope is exactly 0, else the line's x at row y truncated
    // toward zero. With 16-bit end points and rows inside a surface the value
    // stays far inside 64 bits.
    int64_t XAt(int64_t y) const {
        if (slope == 0.0) return x0;
        return static_cast<int64_t>(static_cast<double>(y - y0) * inverse_slope + x0);
    }
};

}  // namespace nesu::DxDraw
