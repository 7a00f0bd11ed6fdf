/*
 * Runs the CG album on the shared page screen. CgAlbumScreen hands PageScreen a description of the
 * album and the callback ViewItem; for a clicked unlocked item ViewItem passes the item's codes
 * one by one to ShowCgModePicture, whose answer of 1 or 0 decides whether the viewing goes on.
 */
#include "script/screens/cg_album.h"

#include <string>
#include <vector>

#include "dxdraw/dxsurface/surface.h"
#include "platform/window.h"
#include "script/config/system_config.h"
#include "script/config/value_formats.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"
#include "script/pictures/picture_composer.h"
#include "script/screens/menu_screen.h"
#include "script/screens/page_screen.h"
#include "script/services/sound_naming.h"
#include "script/state/game_state.h"

namespace nesu {
namespace {

constexpr std::u16string_view kMissingLabel = u"CG-MODE";

bool AlbumItemUnlocked(std::u16string_view flag) { return HasAlbumName(flag); }

// PageScreen keeps a reference to this description, so it has to outlive the screen.
constexpr PageScreenKind kAlbum = {kCgAlbumElement, u"title/cg_p%d", u"title/cg_thumb1", &AlbumItemUnlocked, false};

// The item's pictures in turn, from the first again after the last, until
// the player leaves one with the right button.
void ViewItem(PageScreen& screen, const PageItemLayout& item) {
    // Nothing here shows the page again: PageScreen::Run rebuilds it once this returns.
    screen.ShowPage(false);
    const std::vector<std::u16string> codes = SplitComma(item.text);
    for (;;)
        for (const std::u16string& code : codes)
            if (ShowCgModePicture(code) == 0) return;
}

}  // namespace

void CgAlbumScreen() {
    PageScreen album(kAlbum);
    PlayBgmOrVoice(kMusicChannel, AlbumMusicName, 0);
    album.Run(&ViewItem);
}

int ShowCgModePicture(std::u16string_view code) {
    // A new surface is opaque black.
    SurfaceRef canvas(static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32)));
    canvas->Create(platform::kFrameWidth, platform::kFrameHeight);
    ComposeGrpLayers(canvas.get(), code, kMissingLabel);
    // Declared after the canvas, so the sprite is destroyed before the picture it shows.
    MenuScreen viewer;
    viewer.AddSprite(canvas.get(), nullptr, 0, 0, 0);
    for (;;) {
        WaitFrame();
        // Tested first, so the next picture wins when both buttons go down in one frame.
        if (InputState.pushed & INPUT_LBUTTON) return 1;
        if (InputState.pushed & INPUT_RBUTTON) return 0;
    }
}

}  // namespace nesu
