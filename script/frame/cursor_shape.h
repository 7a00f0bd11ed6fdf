// The shape of the software cursor.
#pragma once

namespace nesu {

// The shape last chosen (0 at start).
extern int CursorShape;

// Records the shape; a screen with a software cursor sprite shows frame n
// of the cursor sheet (three rows of 16 x 16 frames). The engine's screen
// has none, so the window's arrow stays the pointer.
void SetCursorShape(int n);

}  // namespace nesu
