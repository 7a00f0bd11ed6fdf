/*
 * Works out the modes a monitor offers and how the frame is placed in a window area. FitFrame
 * computes scale and offsets once; ToFrame and ToWindow then use them in opposite directions, for
 * pointer positions and for rectangles to redraw.
 */
#include "platform/display.h"

#include <algorithm>
#include <cmath>

#include "platform/window.h"

namespace nesu::platform {

std::vector<DisplayMode> MonitorModes(int native_width, int native_height, int refresh_rate) {
    std::vector<DisplayMode> modes;
    for (int bits : {16, 24, 32}) modes.push_back({kFrameWidth, kFrameHeight, bits, refresh_rate});
    if (native_width != kFrameWidth || native_height != kFrameHeight)
        modes.push_back({native_width, native_height, 32, refresh_rate});
    return modes;
}

FrameFit FitFrame(int area_width, int area_height, int frame_width, int frame_height) {
    FrameFit fit;
    // With an empty size the scale stays 1, so ToFrame never divides by zero.
    if (area_width <= 0 || area_height <= 0 || frame_width <= 0 || frame_height <= 0) {
        fit.width = frame_width;
        fit.height = frame_height;
        return fit;
    }
    // The smaller ratio fits both ways: 800 x 600 in 1920 x 1080 takes 1.8, giving 1440 x 1080
    // with left 240.
    fit.scale = std::min(static_cast<double>(area_width) / frame_width,
                         static_cast<double>(area_height) / frame_height);
    fit.width = static_cast<int>(std::lround(frame_width * fit.scale));
    fit.height = static_cast<int>(std::lround(frame_height * fit.scale));
    fit.left = (area_width - fit.width) / 2;
    fit.top = (area_height - fit.height) / 2;
    return fit;
}

POINT FrameFit::ToFrame(double x, double y) const {
    // A cast alone would turn -0.5 into 0 and put a border point inside the frame.
    return {static_cast<int32_t>(std::floor((x - left) / scale)), static_cast<int32_t>(std::floor((y - top) / scale))};
}

RECT FrameFit::ToWindow(const RECT& r) const {
    return {static_cast<int32_t>(std::floor(left + r.left * scale)), static_cast<int32_t>(std::floor(top + r.top * scale)),
            static_cast<int32_t>(std::ceil(left + r.right * scale)),
            static_cast<int32_t>(std::ceil(top + r.bottom * scale))};
}

}  // namespace nesu::platform
