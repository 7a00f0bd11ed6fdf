/*
 * Makes solid-colour layers and paints the whole screen in one colour through the global
 * BackSurface and ScreenSprite.
 */
#include "script/play/scene_helpers.h"

#include "dxdraw/dxdraw/sprite.h"
#include "script/state/game_state.h"

namespace nesu {

DxDraw::DxSurfaceSprite32* NewScreenFill(uint32_t rgb) {
    auto* sprite = new DxDraw::DxSurfaceSprite32(platform::kFrameWidth, platform::kFrameHeight);
    sprite->FillXYWH(0, 0, platform::kFrameWidth, platform::kFrameHeight, rgb, 255);
    return sprite;
}

void ShowSolidScreen(uint32_t rgb) {
    if (!BackSurface || !ScreenSprite || !ScreenSprite->GetSurface()) return;
    // Both surfaces end up with the colour, so the next composition starts from what is shown.
    BackSurface->Fill(nullptr, rgb, 255);
    ScreenSprite->m_Blt.flags = 0;
    ScreenSprite->GetSurface()->Blt(0, 0, BackSurface, nullptr, nullptr, nullptr);
    ScreenSprite->Invalidate(DxDraw::DIRTY_CHANGED);
}

}  // namespace nesu
