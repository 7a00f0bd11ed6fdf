/*
 * Moves BackSurface onto ScreenSprite, either at once or behind a fade. A fade changes only a
 * sprite's opacity; the pixels are copied afterwards by ShowBackSurface, and one more WaitFrame
 * presents the result. PendingScreen carries the state between calls: the two fills set
 * PENDING_FILL, and FlushPendingScreen reads it to choose its step and then clears it.
 */
#include "script/panels/screen_effects.h"

#include "dxdraw/dxdraw/sprite.h"
#include "script/frame/frame_loop.h"
#include "script/frame/script_exception.h"
#include "script/panels/panel_sprites.h"
#include "script/state/game_state.h"

namespace nesu {
namespace {

constexpr int kFullOpacity = 255;

bool HaveScene() { return ScreenSprite && ScreenSprite->GetSurface() && BackSurface; }

// BackSurface onto ScreenSprite's own surface, shown as a plain copy.
void ShowBackSurface(bool show) {
    ScreenSprite->GetSurface()->Blt(0, 0, BackSurface, nullptr, nullptr, nullptr);
    // Drops the constant-opacity mode a fade leaves behind; otherwise the sprite would stay at its
    // last faded level.
    ScreenSprite->m_Blt.flags = 0;
    if (show) ScreenSprite->Show();
    ScreenSprite->Invalidate(DxDraw::DIRTY_CHANGED);
}

// A sprite over BackSurface in the lowest layer, above ScreenSprite.
SpriteHolder FadingSprite() {
    // The sprite draws from BackSurface itself, so that surface must hold its final content before
    // the fade starts.
    SpriteHolder sprite = HoldSprite(new DxDraw::DxSprite(BackSurface, nullptr, 0));
    if (SceneLayers[0]) SceneLayers[0]->AddChild(sprite.get());
    return sprite;
}

}  // namespace

void FadeScreenOut() {
    if (!HaveScene()) return;
    // Set before the fade, so it stays set if an exception cuts the fade short.
    PendingScreen |= PENDING_FILL;
    FadeOpacity(ScreenSprite, kFullOpacity, 0, -2);
    BackSurface->Fill(nullptr, 0, 255);
    ShowBackSurface(false);
    WaitFrame();
}

void GrpTransition() {
    if (!HaveScene()) return;
    PendingScreen |= PENDING_FILL;
    BackSurface->Fill(nullptr, 0xFFFFFF, 255);
    {
        SpriteHolder fading = FadingSprite();
        FadeOpacity(fading.get(), 0, kFullOpacity, 2);
    }
    ShowBackSurface(false);
    WaitFrame();
}

void FlushPendingScreen() {
    if (!(PendingScreen & PENDING_PICTURE) || !HaveScene()) return;
    if (ConfigData.fastDraw || SkipMode != 0) {
        ShowBackSurface(true);
        WaitFrame();
        PendingScreen = 0;
        return;
    }
    const int step = (PendingScreen & PENDING_FILL) ? 2 : 16;
    {
        SpriteHolder fading = FadingSprite();
        try {
            FadeOpacity(fading.get(), 0, kFullOpacity, step);
        } catch (const ScriptException&) {
            ShowBackSurface(true);
            throw;
        }
        ShowBackSurface(true);
    }
    WaitFrame();
    // Cleared only after the frame has run: an exception from WaitFrame leaves the picture
    // pending.
    PendingScreen = 0;
}

}  // namespace nesu
