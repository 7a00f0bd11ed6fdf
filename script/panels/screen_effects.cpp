#include "script/panels/screen_effects.h"

#include <algorithm>

#include "dxdraw/dxdraw/sprite.h"
#include "script/frame/frame_loop.h"
#include "script/frame/script_exception.h"
#include "script/panels/sprite_holder.h"
#include "script/state/game_state.h"

namespace nesu {
namespace {

constexpr uint32_t kConstantOpacity = 2;  // kernel 2: the whole sprite at one opacity
constexpr int kFullOpacity = 255;

bool HaveScene() { return ScreenSprite && ScreenSprite->GetSurface() && BackSurface; }

void SetOpacity(DxDraw::DxSprite* sprite, int opacity) {
    sprite->m_Blt.flags = kConstantOpacity;
    sprite->m_Blt.level = static_cast<int16_t>(opacity);
    sprite->Invalidate(DxDraw::DIRTY_CHANGED);
}

// BackSurface onto ScreenSprite's own surface, shown as a plain copy.
void ShowBackSurface(bool show) {
    ScreenSprite->GetSurface()->Blt(0, 0, BackSurface, nullptr, nullptr, nullptr);
    ScreenSprite->m_Blt.flags = 0;
    if (show) ScreenSprite->Show();
    ScreenSprite->Invalidate(DxDraw::DIRTY_CHANGED);
}

// A sprite over BackSurface in the lowest layer, above ScreenSprite.
SpriteHolder FadingSprite() {
    SpriteHolder sprite = HoldSprite(new DxDraw::DxSprite(BackSurface, nullptr, 0));
    if (SceneLayers[0]) SceneLayers[0]->AddChild(sprite.get());
    return sprite;
}

// Raises the sprite's opacity from 0 by `step` while below 255, then to 255,
// one frame each.
void FadeIn(DxDraw::DxSprite* sprite, int step) {
    for (int opacity = 0;; opacity += step) {
        const int shown = std::min(opacity, kFullOpacity);
        SetOpacity(sprite, shown);
        WaitFrame();
        if (shown == kFullOpacity) return;
    }
}

}  // namespace

void FadeScreenOut() {
    if (!HaveScene()) return;
    PendingScreen |= PENDING_FILL;
    int opacity = kFullOpacity;
    SetOpacity(ScreenSprite, opacity);
    WaitFrame();
    while (opacity > 0) {
        opacity = std::max(opacity - 2, 0);
        SetOpacity(ScreenSprite, opacity);
        WaitFrame();
    }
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
        FadeIn(fading.get(), 2);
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
            FadeIn(fading.get(), step);
        } catch (const ScriptException&) {
            ShowBackSurface(true);
            throw;
        }
        ShowBackSurface(true);
    }
    WaitFrame();
    PendingScreen = 0;
}

}  // namespace nesu
