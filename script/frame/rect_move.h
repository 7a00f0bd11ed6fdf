// Moving a rectangle without changing its size.
#pragma once

#include "lib/geometry.h"

namespace nesu {

// Moves the rectangle so that its left-top corner is (x, y).
inline void RectMoveTo(RECT* r, int x, int y) {
    r->right = x + (r->right - r->left);
    r->bottom = y + (r->bottom - r->top);
    r->left = x;
    r->top = y;
}

}  // namespace nesu
