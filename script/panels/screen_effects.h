// The screen transitions that move what the scene composes on BackSurface
// onto ScreenSprite, frame by frame through WaitFrame.
//
// PendingScreen tells them what the screen shows: PENDING_FILL when
// ScreenSprite shows a solid black or white fill, PENDING_PICTURE when a
// picture composed on BackSurface waits to be shown. Each does nothing
// without the scene graph (ScreenSprite, BackSurface).
#pragma once

namespace nesu {

// Fades ScreenSprite out from opacity 255 in steps of 2 (129 frames), then
// shows BackSurface filled opaque black. Sets PENDING_FILL. A ScriptException
// passes as it is, leaving ScreenSprite half faded.
void FadeScreenOut();

// The white fade: BackSurface filled opaque white fades in over ScreenSprite
// at opacity 0, 2, ... 254, then 255 (129 frames), and is then copied onto
// ScreenSprite. Sets PENDING_FILL. A ScriptException removes the fading
// sprite and is thrown on.
void GrpTransition();

// Shows a picture waiting on BackSurface (PENDING_PICTURE), then clears
// PendingScreen. With fast draw or while skipping it appears at once;
// otherwise it fades in over ScreenSprite in steps of 16 (17 frames), or of
// 2 (129 frames) over a solid fill. Nothing when no picture waits. A
// ScriptException shows the picture at once, removes the fading sprite and
// is thrown on, PendingScreen keeping its value.
void FlushPendingScreen();

}  // namespace nesu
