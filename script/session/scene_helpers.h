// Small steps on the scene graph that the session and the commands share.
#pragma once

#include <cstdint>

namespace nesu {

struct ACT;

// Fills BackSurface with the colour (0xRRGGBB, opaque) and copies it onto
// ScreenSprite's surface, which then draws as a plain copy; invalidated.
// Nothing without the scene graph. PendingScreen is left to the caller.
void ShowSolidScreen(uint32_t rgb);

// Runs a message-window act (open or close) one step per frame until it
// ends, and frees it however the wait leaves.
void RunWindowAct(ACT* act);

}  // namespace nesu
