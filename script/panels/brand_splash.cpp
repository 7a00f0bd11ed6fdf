#include "script/panels/brand_splash.h"

#include "dxdraw/dxdraw/screen_surface.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"
#include "script/frame/input_wait.h"
#include "script/panels/panel_sprites.h"
#include "script/pictures/script_image.h"
#include "script/state/game_state.h"

namespace nesu {
namespace {

constexpr uint32_t kHoldMs = 5000;
constexpr int kStep = 4;

bool LeftPushed() { return (InputState.pushed & INPUT_LBUTTON) != 0; }

}  // namespace

void ShowBrandSplash() {
    SurfaceRef picture(LoadScriptImage(ScriptArchive, u"brand", 0, 0));
    SpriteHolder sprite = HoldSprite(new DxDraw::DxSprite(picture.get(), nullptr, 0));
    sprite->SetPos(0, 0);
    SetConstantOpacity(sprite.get(), 0);
    if (FrameTargets.screen) FrameTargets.screen->AddChild(sprite.get());

    // In: 0, 4, ... 252, then 255; a left click shows it whole at once.
    if (!FadeOpacity(sprite.get(), 0, 255, kStep, LeftPushed)) SetConstantOpacity(sprite.get(), 255);
    WaitInputTimeout(kHoldMs, WAITINPUT_CLICK);
    // Out: 255, 251, ... 3, then 0; a left click ends it at once.
    if (!FadeOpacity(sprite.get(), 255, 0, -kStep, LeftPushed)) SetConstantOpacity(sprite.get(), 0);
}

}  // namespace nesu
