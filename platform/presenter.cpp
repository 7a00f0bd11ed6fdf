/*
 * Copies clipped areas of a source image into a top-down image in memory and records each clipped
 * rectangle. Pixels are stored with a zero fourth byte, so the result does not depend on what the
 * source leaves there.
 */
#include "platform/presenter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace nesu::platform {

RecordingPresenter::RecordingPresenter(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0) {}

void RecordingPresenter::Present(const PixelView& source, const RECT& area) {
    // Clipped to both images: an area from -5 to 20 across, with a source 16 wide and a window 10
    // wide, becomes 0 to 10.
    RECT r{std::max({area.left, 0}), std::max({area.top, 0}),
           std::min({area.right, source.width, width_}), std::min({area.bottom, source.height, height_})};
    // An area that clips to nothing is neither copied nor recorded.
    if (r.left >= r.right || r.top >= r.bottom || !source.origin) return;
    presented_.push_back(r);
    // Whole pixels at a time: blue, green and red kept, the fourth byte 0.
    static_assert(std::endian::native == std::endian::little, "the mask keeps the low three bytes");
    constexpr uint32_t kColourBytes = 0x00FFFFFF;
    const size_t n = static_cast<size_t>(r.right - r.left);
    for (int y = r.top; y < r.bottom; ++y) {
        // Row applies the sign of the pitch, so a bottom-up source also comes out top-down.
        const uint8_t* __restrict src = source.Row(y) + static_cast<size_t>(r.left) * 4;
        uint8_t* __restrict dst = pixels_.data() + (static_cast<size_t>(y) * width_ + r.left) * 4;
        for (size_t x = 0; x < n; ++x) {
            uint32_t p;
            // Copying through memcpy puts no alignment requirement on the source rows.
            std::memcpy(&p, src + x * 4, 4);
            p &= kColourBytes;
            std::memcpy(dst + x * 4, &p, 4);
        }
    }
}

uint32_t RecordingPresenter::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

}  // namespace nesu::platform
