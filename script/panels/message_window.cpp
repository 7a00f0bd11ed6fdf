/*
 * Builds the button column once, in the constructor, and afterwards changes only the buttons'
 * opacity and visibility. Each button has a sprite placed in window coordinates and a hit
 * rectangle in screen coordinates, both derived from the same index. The background tint is
 * separate: it works on the global window and repaints the whole background from the settings on
 * each call.
 */
#include "script/panels/message_window.h"

#include "dxdraw/dxsurface/blit_param.h"
#include "script/panels/panel_sprites.h"

namespace nesu {
namespace {

constexpr int kButtonWidth = 48;
constexpr int kButtonHeight = 24;
constexpr int kButtonX = 752;
constexpr int kButtonTop = 40;           // in the window
constexpr int kButtonSheetTop = 288;     // on the system image sheet
// Used only for the hit rectangles, which are computed once; a window placed elsewhere needs them
// computed again.
constexpr int kWindowScreenTop = 400;    // where the session places the window
constexpr uint32_t kButtonBlt = DxDraw::BLT_ALPHA | 2;
constexpr RECT kBackgroundArea{0, 40, 800, 240};  // on the system image sheet

}  // namespace

MessageWindow::MessageWindow(int width, int height, int marginLeft, int marginRight, int marginTop,
                             int marginBottom)
    : DxMessWindow(width, height, marginLeft, marginRight, marginTop, marginBottom, false) {
    for (int i = 0; i < kMessageWindowButtonCount; ++i) {
        // For i = 2 the frame starts at y 336 on the sheet, the sprite stands at y 88 in the
        // window, and the rectangle runs from y 488 to 512 on the screen.
        const TEXANIM frame = AreaFrame(kButtonX, kButtonSheetTop + kButtonHeight * i, kButtonWidth, kButtonHeight);
        auto* button = new DxDraw::DxSprite(SystemImage, &frame, kButtonBlt);
        button->m_Blt.level = kButtonOpacityNormal;
        button->SetPos(kButtonX, kButtonTop + kButtonHeight * i);
        button->Invalidate(DxDraw::DIRTY_CHANGED);
        AddChild(button);
        buttons[i] = button;
        const int top = kWindowScreenTop + kButtonTop + kButtonHeight * i;
        buttonRects[i] = {kButtonX, top, kButtonX + kButtonWidth, top + kButtonHeight};
    }
}

void MessageWindow::SetButtonLit(int button, bool lit) {
    // An index outside 0..4, such as -1, is ignored.
    if (button < 0 || button >= kMessageWindowButtonCount) return;
    buttons[button]->m_Blt.level = lit ? kButtonOpacityLit : kButtonOpacityNormal;
    buttons[button]->Invalidate(DxDraw::DIRTY_CHANGED);
}

void MessageWindow::SetButtonShown(int button, bool shown) {
    if (button < 0 || button >= kMessageWindowButtonCount) return;
    if (shown)
        buttons[button]->Show();
    else
        buttons[button]->Hide();
}

void ApplyMessageWindowColor(const CONFIGDATA* settings) {
    if (!GameMessageWindow || !settings) return;
    DxDraw::DxSurfaceSprite32* background = GameMessageWindow->GetBackground();
    // Wipes the previous tint first. Without the system image the background stays plain black,
    // still drawn at the settings' alpha.
    background->Fill(nullptr, 0, 255);
    if (SystemImage) {
        DxDraw::BLTPARAM tint;
        tint.flags = DxDraw::BLT_COLOR;
        // Packed as 0xAARRGGBB: red 0x40, green 0x80 and blue 0xC0 give 0xFF4080C0.
        tint.color = 0xFF000000u | uint32_t{settings->red} << 16 | uint32_t{settings->green} << 8 | settings->blue;
        background->Blt(0, 0, SystemImage, &kBackgroundArea, nullptr, &tint);
    }
    background->m_Blt.flags = DxDraw::BLT_ALPHA | 2;
    background->m_Blt.level = settings->alpha;
    background->Invalidate(DxDraw::DIRTY_CHANGED);
}

}  // namespace nesu
