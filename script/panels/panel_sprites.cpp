/*
 * Makes sheet sprites and drives their opacity. FadeOpacity sets each level through
 * SetConstantOpacity and then runs a frame, so each level is on the sprite before the frame that
 * shows it.
 */
#include "script/panels/panel_sprites.h"

#include <algorithm>

#include "script/frame/frame_loop.h"
#include "script/state/game_state.h"

namespace nesu {

SpriteHolder SheetSprite(const TEXANIM& frame, uint32_t blt, int x, int y, DxDraw::DxDrawGroup* parent) {
    SpriteHolder sprite = HoldSprite(new DxDraw::DxSprite(SystemImage, &frame, blt));
    sprite->SetPos(x, y);
    sprite->Invalidate(DxDraw::DIRTY_CHANGED);
    if (parent) parent->AddChild(sprite.get());
    return sprite;
}

void SetConstantOpacity(DxDraw::DxSprite* sprite, int opacity) {
    // Replaces all the flags, so a sprite made with BLT_ALPHA loses it here.
    sprite->m_Blt.flags = 2;
    sprite->m_Blt.level = static_cast<int16_t>(opacity);
    sprite->Invalidate(DxDraw::DIRTY_CHANGED);
}

bool FadeOpacity(DxDraw::DxSprite* sprite, int from, int to, int step, bool (*stop)()) {
    for (int opacity = from;; opacity += step) {
        // The clamp makes the last step land on `to`: from 255 by -2 the levels are 255, 253, ...
        // 1, then -1 is raised to 0. A step pointing away from `to` shows `to` on the first frame
        // and ends.
        const int shown = step > 0 ? std::min(opacity, to) : std::max(opacity, to);
        SetConstantOpacity(sprite, shown);
        WaitFrame();
        if (stop && stop()) return false;
        if (shown == to) return true;
    }
}

}  // namespace nesu
