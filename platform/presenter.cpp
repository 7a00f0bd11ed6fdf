#include "platform/presenter.h"

#include <algorithm>
#include <cstring>

namespace nesu::platform {

RecordingPresenter::RecordingPresenter(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0) {}

void RecordingPresenter::Present(const PixelView& source, const RECT& area) {
    RECT r{std::max({area.left, 0}), std::max({area.top, 0}),
           std::min({area.right, source.width, width_}), std::min({area.bottom, source.height, height_})};
    if (r.left >= r.right || r.top >= r.bottom || !source.origin) return;
    presented_.push_back(r);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* src = source.Row(y) + static_cast<size_t>(r.left) * 4;
        uint8_t* dst = pixels_.data() + (static_cast<size_t>(y) * width_ + r.left) * 4;
        for (int x = r.left; x < r.right; ++x, src += 4, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 0;
        }
    }
}

uint32_t RecordingPresenter::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

}  // namespace nesu::platform
