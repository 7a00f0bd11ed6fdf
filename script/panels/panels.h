// The two in-game panels over the whole screen: a question answered with
// "はい" or "いいえ", and a one-line notice. Both are cut from the system
// image sheet, print with the settings' font, follow a font change while
// they are up, and are gone again on every road out of the call.
#pragma once

#include <string_view>

#include "script/panels/panel_sprites.h"

namespace nesu {

// A panel of the system image sheet: its area from (72, 240) of the given
// size, at (108, y) on the screen at half opacity, in the parent (the
// screen surface when null). The question, the notice and the choice list
// stand on one.
SpriteHolder MakePanel(int width, int height, int y, DxDraw::DxDrawGroup* parent = nullptr);

// Asks the question and waits frame by frame until an answer is clicked
// with the left button (Escape, Enter and the right button do nothing);
// the hovered answer turns red. 1 for "はい", 0 for "いいえ". A
// ScriptException removes the panel and is thrown on.
int ShowYesNoBox(std::u16string_view text);

// Shows the notice once no input is held any more, for ms milliseconds or
// until a click, Enter or Escape.
void ShowNotice(std::u16string_view text, int ms);

}  // namespace nesu
