// MessageWindow: the game's message window, the engine's message window
// with the five buttons at its right edge (backlog, skip, auto, quick save,
// quick load) cut from the system image sheet; and the tint of its
// background from the settings.
#pragma once

#include "dxdraw/dxdraw/sprite.h"
#include "lib/geometry.h"
#include "script/state/game_state.h"
#include "script/textscript/message_window.h"

namespace nesu {

enum MessageWindowButton : int {
    BUTTON_BACKLOG = 0,
    BUTTON_SKIP = 1,
    BUTTON_AUTO = 2,
    BUTTON_QUICKSAVE = 3,
    BUTTON_QUICKLOAD = 4,
    kMessageWindowButtonCount = 5,
};

// A button's opacity when it is normal, and when it is hovered or its mode
// is on.
inline constexpr int16_t kButtonOpacityNormal = 0x80;
inline constexpr int16_t kButtonOpacityLit = 0xFF;

class MessageWindow : public TextScript::DxMessWindow {
public:
    // The engine's window of that size and margins, without anti-aliasing,
    // then the buttons: button i shows the 48 x 24 frame at (752, 288 + 24 i)
    // of the system image sheet, stands at (752, 40 + 24 i) in the window,
    // drawn with per-pixel transparency at opacity 0x80, and is hit by the
    // screen rectangle (752, 440 + 24 i, 800, 464 + 24 i), which is right for
    // the window at (0, 400).
    MessageWindow(int width, int height, int marginLeft, int marginRight, int marginTop, int marginBottom);
    // The buttons go with the window's other children.
    ~MessageWindow() override = default;

    // Opacity 0xFF (lit) or 0x80, invalidated.
    void SetButtonLit(int button, bool lit);
    // Shows or hides a button (its rectangle stays).
    void SetButtonShown(int button, bool shown);

    DxDraw::DxSprite* buttons[kMessageWindowButtonCount] = {};  // children of the window
    RECT buttonRects[kMessageWindowButtonCount] = {};           // screen pixels
};

// Tints the message window's background from the settings: the sheet's
// area (0, 40, 800, 240) with its red, green and blue ANDed with the base
// colour over opaque black, drawn at the settings' alpha (0..255) with
// per-pixel transparency. Nothing without GameMessageWindow.
void ApplyMessageWindowColor(const CONFIGDATA* settings);

}  // namespace nesu
