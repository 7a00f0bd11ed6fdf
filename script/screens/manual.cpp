/*
 * Loops over four page pictures on one sprite, with three buttons above it that stay in place
 * while the page changes. Each pass loads the page counted by shown, then MenuScreen::Choose waits
 * for the next choice.
 */
#include "script/screens/manual.h"

#include <string>

#include "lib/format.h"
#include "script/pictures/script_image.h"
#include "script/screens/menu_screen.h"
#include "script/state/game_state.h"

namespace nesu {
namespace {

constexpr std::u16string_view kPartsSheet = u"title/rm_parts";
constexpr const char16_t* kPageFormat = u"title/rm_base%d";
constexpr int kPageCount = 4;

constexpr int kButtonSize = 50;
constexpr int kHitSize = 48;
constexpr int kButtonY = 533;

// The values are the indices Choose returns, so they must keep the order of kButtons, in which the
// buttons are added.
enum ManualButton : int { kPrevious, kNext, kBackButton };

struct ButtonPlace {
    int x;
    int frameTop;  // the normal frame at x 0, the hover frame at x 56
};
constexpr ButtonPlace kButtons[] = {{561, 56}, {635, 0}, {709, 112}};
constexpr int kHoverLeft = 56;

}  // namespace

int ShowManual() {
    const SurfaceRef parts(LoadScriptImage(ScriptArchive, kPartsSheet, 0, 0));
    SurfaceRef picture;
    MenuScreen manual;
    DxDraw::DxSprite* page = manual.AddSprite(nullptr, nullptr, 0, 0, 0);
    for (const ButtonPlace& b : kButtons)
        manual.AddButton(parts.get(), AreaFrame(0, b.frameTop, kButtonSize, kButtonSize),
                         AreaFrame(kHoverLeft, b.frameTop, kButtonSize, kButtonSize), b.x, kButtonY,
                         RECT{b.x, kButtonY, b.x + kHitSize, kButtonY + kHitSize}, DxDraw::BLT_ALPHA);
    int shown = 0;
    for (;;) {
        char16_t name[32];
        FormatTo(name, std::size(name), kPageFormat, shown + 1);
        SurfaceRef next(LoadScriptImage(ScriptArchive, name, 0, 0));
        page->SetSurface(next.get());
        page->SetSpriteInfo(nullptr);
        picture = std::move(next);
        switch (manual.Choose(MenuBack::kRightFirst)) {
        // Adding the page count first keeps the left side of % from going negative: from page 0,
        // (0 + 4 - 1) % 4 gives 3.
        case kPrevious: shown = (shown + kPageCount - 1) % kPageCount; break;
        case kNext: shown = (shown + 1) % kPageCount; break;
        // Takes both the back button (2) and the right button, which Choose reports as
        // MenuScreen::kBack.
        default:
            // The sprites go before their pictures.
            manual.Clear();
            return -1;
        }
    }
}

}  // namespace nesu
