// The shape of the software cursor.
#pragma once

namespace nesu {

// The shape last chosen (0 at start).
extern int CursorShape;

// Records the shape; when the frame's screen has a software cursor sprite,
// it shows shape n (0 to 2) of the cursor sheet, three 16 x 16 frames one
// below the other. The engine's screen has none, so the window's arrow
// stays the pointer.
void SetCursorShape(int n);

}  // namespace nesu
