#include "script/frame/cursor_shape.h"

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/dxsurface/texanim.h"
#include "script/frame/frame_loop.h"

namespace nesu {

int CursorShape = 0;

namespace {

// The cursor sheet: three shapes of 16 x 16 in a column, each pointing
// with its top-left pixel.
constexpr TEXANIM kCursorFrames[3] = {
    {16, 16, 0, 0, 0, 0, 16, 16, 0},
    {16, 16, 0, 0, 0, 16, 16, 32, 0},
    {16, 16, 0, 0, 0, 32, 16, 48, 0},
};

}  // namespace

void SetCursorShape(int n) {
    CursorShape = n;
    DxDraw::DxScreenSurface* screen = FrameTargets.screen;
    if (!screen || !screen->GetCursorSprite() || n < 0 || n >= 3) return;
    screen->GetCursorSprite()->SetSpriteInfo(&kCursorFrames[n]);
}

}  // namespace nesu
