/*
 * Paints the whole screen in one colour by way of BackSurface, and plays a window act to its end
 * across frames.
 */
#include "script/session/scene_helpers.h"

#include "dxdraw/dxdraw/sprite.h"
#include "lib/act.h"
#include "script/frame/frame_loop.h"
#include "script/state/game_state.h"

namespace nesu {

void ShowSolidScreen(uint32_t rgb) {
    if (!BackSurface || !ScreenSprite || !ScreenSprite->GetSurface()) return;
    BackSurface->Fill(nullptr, rgb, 255);
    ScreenSprite->m_Blt.flags = 0;
    ScreenSprite->GetSurface()->Blt(0, 0, BackSurface, nullptr, nullptr, nullptr);
    ScreenSprite->Invalidate(DxDraw::DIRTY_CHANGED);
}

void RunWindowAct(ACT* act) {
    // The destructor frees the act when an exception leaves the loop as well as on normal return.
    struct Freed {
        ACT* act;
        ~Freed() { FreeACT(act); }
    } freed{act};
    while (act->state != -1) {
        RunACT(act);
        WaitFrame();
    }
}

}  // namespace nesu
