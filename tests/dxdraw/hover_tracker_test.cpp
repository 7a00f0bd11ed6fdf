// The hovered entry of a list of rectangles as the pointer moves.
#include <gtest/gtest.h>

#include "dxdraw/view/draw_view.h"
#include "dxdraw/view/hover_tracker.h"

namespace nesu {
namespace {

// Three entries in a row: 0 at x 0..9, 1 at 10..19, 2 at 20..29.
const RECT kEntries[3] = {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}};

struct Step {
    int x, y;
    int setCurrent;  // a value the caller writes to current before the call, or -9
    int answer, current, previous, changed;
};

void RunSteps(const std::vector<Step>& steps) {
    HoverTracker h;
    h.Reset();
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << i++ << " at (" << s.x << ", " << s.y << ")");
        if (s.setCurrent != -9) h.current = s.setCurrent;
        EXPECT_EQ(h.Update(kEntries, 3, s.x, s.y, nullptr), s.answer);
        EXPECT_EQ(h.current, s.current);
        EXPECT_EQ(h.previous, s.previous);
        EXPECT_EQ(h.changed, s.changed);
    }
}

TEST(HoverTracker, ResetValues) {
    HoverTracker h;
    h.hit = h.last = h.previous = h.current = h.changed = h.lastX = h.lastY = 5;
    h.Reset();
    EXPECT_EQ(h.hit, -2);
    EXPECT_EQ(h.last, -2);
    EXPECT_EQ(h.previous, -1);
    EXPECT_EQ(h.current, -1);
    EXPECT_EQ(h.changed, 0);
    EXPECT_EQ(h.lastX, -1);
    EXPECT_EQ(h.lastY, -1);
}

TEST(HoverTracker, EnteringMovingAndLeaving) {
    RunSteps({
        {25, 5, -9, 2, 2, -1, 1},   // enters entry 2
        {26, 5, -9, 2, 2, 2, 0},    // moves within it
        {15, 5, -9, 1, 1, 2, 1},    // to entry 1
        {15, 50, -9, -1, -1, 1, 1}, // leaves the list
        {16, 50, -9, -1, -1, 1, 0}, // a further miss changes nothing
        {19, 9, -9, 1, 1, -1, 1},   // back in; right and bottom are excluded:
        {20, 9, -9, 2, 2, 1, 1},
        {30, 9, -9, -1, -1, 2, 1},
    });
}

TEST(HoverTracker, StillPointerWinsOverTheCallerUnlessOnTheStoredPoint) {
    RunSteps({
        {25, 5, -9, 2, 2, -1, 1},
        {25, 5, -9, 2, 2, 2, 0},   // still: answers 2 every time
        {25, 5, 0, 2, 2, 0, 1},    // the caller moved to 0; set back to 2
    });
    // A miss stores its point; when the entry then lies under that very
    // point the caller's choice stands.
    RunSteps({
        {25, 50, -9, -1, -1, -1, 1},  // the first miss after Reset counts as a change
        {25, 5, -9, 2, 2, -1, 1},
        {25, 50, -9, -1, -1, 2, 1},  // stores (25, 50)
    });
    HoverTracker h;
    h.Reset();
    RECT tall = {20, 0, 30, 60};
    h.Update(kEntries, 3, 25, 50, nullptr);  // miss at (25, 50)
    EXPECT_EQ(h.Update(&tall, 1, 25, 5, nullptr), 0);  // hit 0, last 0
    h.current = 7;
    EXPECT_EQ(h.Update(&tall, 1, 25, 50, nullptr), 7);  // resting on the stored point
    EXPECT_EQ(h.changed, 0);
    EXPECT_EQ(h.Update(&tall, 0, 25, 50, nullptr), -1);  // no rectangles: a miss
}

TEST(HoverTracker, PointIsMadeLocalToTheView) {
    DrawGroup parent;
    auto* view = new DrawView;
    parent.SetPos(100, 0);
    view->SetPos(0, 200);
    parent.AddChild(view);
    HoverTracker h;
    h.Reset();
    EXPECT_EQ(h.Update(kEntries, 3, 115, 205, view), 1);
}

}  // namespace
}  // namespace nesu
