#include "script/panels/brand_splash.h"

#include "dxdraw/dxdraw/screen_surface.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"
#include "script/frame/input_wait.h"
#include "script/panels/sprite_holder.h"
#include "script/pictures/script_image.h"
#include "script/state/game_state.h"

namespace nesu {
namespace {

constexpr uint32_t kConstantOpacity = 2;
constexpr uint32_t kHoldMs = 5000;
constexpr int kStep = 4;

void SetOpacity(DxDraw::DxSprite* sprite, int opacity) {
    sprite->m_Blt.flags = kConstantOpacity;
    sprite->m_Blt.level = static_cast<int16_t>(opacity);
    sprite->Invalidate(DxDraw::DIRTY_CHANGED);
}

bool LeftPushed() { return (InputState.pushed & INPUT_LBUTTON) != 0; }

}  // namespace

void ShowBrandSplash() {
    SurfaceRef picture(LoadScriptImage(ScriptArchive, u"brand", 0, 0));
    SpriteHolder sprite = HoldSprite(new DxDraw::DxSprite(picture.get(), nullptr, kConstantOpacity));
    sprite->SetPos(0, 0);
    SetOpacity(sprite.get(), 0);
    if (FrameTargets.screen) FrameTargets.screen->AddChild(sprite.get());

    // In: 0, 4, ... 252, then 255; a left click shows it whole at once.
    for (int opacity = 0;; opacity += kStep) {
        const int shown = opacity > 255 ? 255 : opacity;
        SetOpacity(sprite.get(), shown);
        WaitFrame();
        if (LeftPushed()) {
            SetOpacity(sprite.get(), 255);
            break;
        }
        if (shown == 255) break;
    }
    WaitInputTimeout(kHoldMs, WAITINPUT_CLICK);
    // Out: 255, 251, ... 3, then 0; a left click ends it at once.
    for (int opacity = 255;; opacity -= kStep) {
        const int shown = opacity < 0 ? 0 : opacity;
        SetOpacity(sprite.get(), shown);
        WaitFrame();
        if (LeftPushed()) {
            SetOpacity(sprite.get(), 0);
            break;
        }
        if (shown == 0) break;
    }
}

}  // namespace nesu
