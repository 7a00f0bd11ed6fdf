#include "script/frame/cursor_shape.h"

namespace nesu {

int CursorShape = 0;

void SetCursorShape(int n) {
    CursorShape = n;
    // SCENE-PENDING: the screen's cursor sprite.
}

}  // namespace nesu
