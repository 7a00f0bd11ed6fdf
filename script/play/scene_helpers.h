// Small steps on the scene graph that the session and the commands share.
#pragma once

#include <cstdint>

#include "platform/window.h"  // the scene is the frame's size, kFrameWidth x kFrameHeight

namespace nesu {

namespace DxDraw {
class DxSurfaceSprite32;
}

inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kWhite = 0xFFFFFF;

// A new 800 x 600 surface sprite filled with the colour (0xRRGGBB, opaque),
// shown and in no group.
DxDraw::DxSurfaceSprite32* NewScreenFill(uint32_t rgb);

// Fills BackSurface with the colour (0xRRGGBB, opaque) and copies it onto
// ScreenSprite's surface, which then draws as a plain copy; invalidated.
// Nothing without the scene graph. PendingScreen is left to the caller.
void ShowSolidScreen(uint32_t rgb);

}  // namespace nesu
