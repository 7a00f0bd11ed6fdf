// Where finished frame areas go: the window's backing image.
//
// The screen surface composes each frame in its own 32-bit back buffer and
// hands the changed rectangles to a Presenter, which copies them into the
// window (or, in tests, into a copy of the window). Pixels are bytes blue,
// green, red and a fourth byte that presenting ignores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/geometry.h"

namespace nesu::platform {

// A read-only view of 32-bit pixels. `origin` is pixel (0, 0); `pitch` is
// the distance in bytes from one row to the next below it (negative for
// images stored bottom-up).
struct PixelView {
    const uint8_t* origin = nullptr;
    ptrdiff_t pitch = 0;
    int width = 0;
    int height = 0;

    const uint8_t* Row(int y) const { return origin + static_cast<ptrdiff_t>(y) * pitch; }
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // Copies `area` of `source` to the same place in the window and has that
    // area redrawn. The area is in source coordinates; parts of it outside
    // the source or the window are ignored. Never blocks on the display.
    virtual void Present(const PixelView& source, const RECT& area) = 0;
};

// A presenter that keeps a copy of the "window" in memory, for tests and
// for the headless backend. Every call is recorded.
class RecordingPresenter : public Presenter {
public:
    RecordingPresenter(int width, int height);
    void Present(const PixelView& source, const RECT& area) override;

    int width() const { return width_; }
    int height() const { return height_; }
    // The window's pixels, top-down, 4 bytes each (blue, green, red, 0).
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // The pixel at (x, y) as 0x00RRGGBB.
    uint32_t PixelAt(int x, int y) const;
    // The areas presented, in order (clipped to the window).
    const std::vector<RECT>& presented() const { return presented_; }
    void ClearRecord() { presented_.clear(); }

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
    std::vector<RECT> presented_;
};

}  // namespace nesu::platform
