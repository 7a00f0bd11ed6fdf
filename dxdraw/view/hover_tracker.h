// Tracks which entry of a list of rectangles the pointer hovers, for the
// game's menus.
#pragma once

#include <cstdint>

#include "lib/geometry.h"

namespace nesu {

class DrawView;

struct HoverTracker {
    int32_t hit = -2;       // result of the last search
    int32_t last = -2;      // last index the search found, -1 after a miss
    int32_t previous = -1;  // the current index before the last change
    int32_t current = -1;   // the hovered index
    int32_t changed = 0;    // 1 when the last Update changed the current index
    int32_t lastX = -1;     // the point of the last miss or of the last still pointer
    int32_t lastY = -1;

    void Reset();
    // Searches the rectangles (right and bottom excluded) for the point,
    // first made local to `view` when one is given, and answers the hovered
    // index. A pointer that stays on one entry keeps setting the current
    // index back to it unless it rests exactly on the stored last point.
    int32_t Update(const RECT* rects, int count, int x, int y, DrawView* view);
};
static_assert(sizeof(HoverTracker) == 28);

}  // namespace nesu
