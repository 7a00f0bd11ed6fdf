/*
 * Matches the pointer against a list of rectangles on each Update and keeps the present and former
 * hovered index, with a flag that tells whether the last call changed it.
 */
#include "dxdraw/view/hover_tracker.h"

#include "dxdraw/view/draw_view.h"
#include "lib/util.h"

namespace nesu {

void HoverTracker::Reset() { *this = HoverTracker{}; }

int32_t HoverTracker::Update(const RECT* rects, int count, int x, int y, DrawView* view) {
    if (view) {
        POINT p{x, y};
        view->ScreenToLocal(&p, 1);
        x = p.x;
        y = p.y;
    }
    changed = 0;
    hit = FindRectAtPoint(rects, count, x, y);
    if (hit >= 0) {
        if (hit != last) {
            previous = current;
            current = hit;
            changed = previous != hit ? 1 : 0;
            last = hit;
            return hit;
        }
        if (x == lastX && y == lastY) return current;
        previous = current;
        current = hit;
        changed = previous != hit ? 1 : 0;
        return hit;
    }
    // Of several misses in a row only the first comes in here, as it sets last to -1. Leaving
    // entry 3 gives previous 3 and current -1.
    if (last != -1) {
        previous = current;
        last = -1;
        current = -1;
        changed = 1;
    }
    lastX = x;
    lastY = y;
    return current;
}

}  // namespace nesu
