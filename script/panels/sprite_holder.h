// Sprites that a panel or an effect makes for the length of one call, let
// go on every road out of it, exceptions included.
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

}  // namespace nesu
