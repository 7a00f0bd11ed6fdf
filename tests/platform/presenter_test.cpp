// The recording window: what a presented area leaves in its copy of the
// window.
#include "platform/presenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace nesu::platform {
namespace {

// A bottom-up source of w x h pixels (negative pitch, as the drawing
// surfaces keep them) whose every byte tells its place, the fourth byte
// included.
struct Source {
    Source(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) *At(x, y, c) = static_cast<uint8_t>(1 + x * 16 + y * 4 + c);
    }
    uint8_t* At(int x, int y, int c) { return bytes.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 4 + c; }
    PixelView View() {
        return {bytes.data() + static_cast<size_t>(height - 1) * width * 4, -static_cast<ptrdiff_t>(width) * 4, width,
                height};
    }
    int width, height;
    std::vector<uint8_t> bytes;
};

TEST(RecordingPresenter, CopiesTheAreaInsideSourceAndWindowWithItsFourthByteZero) {
    const struct {
        RECT area;
        RECT copied;  // the area clipped to the source (7 x 6) and the window (6 x 5)
    } cases[] = {
        {{1, 1, 4, 3}, {1, 1, 4, 3}},
        {{-2, -1, 3, 2}, {0, 0, 3, 2}},
        {{2, 3, 9, 9}, {2, 3, 6, 5}},
        {{0, 0, 7, 6}, {0, 0, 6, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.left << "," << c.area.top << "," << c.area.right << ","
                                        << c.area.bottom);
        Source source(7, 6);
        RecordingPresenter window(6, 5);
        window.Present(source.View(), c.area);
        EXPECT_EQ(window.presented(), (std::vector<RECT>{c.copied}));
        for (int y = 0; y < window.height(); ++y) {
            for (int x = 0; x < window.width(); ++x) {
                const uint8_t* got = window.pixels().data() + (static_cast<size_t>(y) * window.width() + x) * 4;
                const bool inside = x >= c.copied.left && x < c.copied.right && y >= c.copied.top && y < c.copied.bottom;
                for (int b = 0; b < 3; ++b) EXPECT_EQ(got[b], inside ? *source.At(x, y, b) : 0) << x << "," << y;
                EXPECT_EQ(got[3], 0) << x << "," << y;
            }
        }
    }
}

TEST(RecordingPresenter, AnAreaOutsideTheSourceOrEmptyCopiesNothing) {
    Source source(4, 4);
    RecordingPresenter window(8, 8);
    for (const RECT& area : {RECT{4, 0, 8, 4}, RECT{2, 2, 2, 4}, RECT{0, 5, 4, 8}}) window.Present(source.View(), area);
    EXPECT_TRUE(window.presented().empty());
    for (uint8_t b : window.pixels()) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace nesu::platform
