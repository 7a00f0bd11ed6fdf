// The sprites that a panel or an effect makes for the length of one call:
// held so that they go on every road out of it, exceptions included, and
// faded through a constant opacity.
#pragma once

#include "dxdraw/dxdraw/sprite.h"
#include "lib/smart_ptr.h"

namespace nesu {

// A sprite in the program's reference-counted pointer: the last holder
// destroys it (detached from its group, then deleted; a surface sprite
// held elsewhere is only detached).
using SpriteHolder = SharedPtr<DxDraw::DxSprite>;
inline SpriteHolder HoldSprite(DxDraw::DxSprite* sprite) {
    return SpriteHolder(sprite, release_deleter<DxDraw::DxSprite>());
}

// A sprite of the system image sheet (not owned) showing the frame with
// those blit flags at (x, y), flagged to be drawn and added to the parent
// when one is given.
SpriteHolder SheetSprite(const TEXANIM& frame, uint32_t blt, int x, int y, DxDraw::DxDrawGroup* parent);

// Draws the sprite at one opacity for the whole of it (kernel 2; 0
// invisible, 255 all but opaque) and has it redrawn.
void SetConstantOpacity(DxDraw::DxSprite* sprite, int opacity);

// Fades the sprite from one opacity to another in steps (negative to fade
// out), the last step cut at `to`, one frame (WaitFrame) each. After each
// frame `stop` (when given) may end the fade early: the result is then
// false, the sprite left at the opacity of that frame.
bool FadeOpacity(DxDraw::DxSprite* sprite, int from, int to, int step, bool (*stop)() = nullptr);

}  // namespace nesu
