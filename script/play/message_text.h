// How message text goes onto the message window's view: the steps that
// the message command and the page break share.
#pragma once

#include <cstdint>
#include <string_view>

#include "dxdraw/text/text_context.h"

namespace nesu {

namespace TextScript {
class DxMessBase;
}

// The view's colour (COLORREF) in the 0xRRGGBB form that printing takes.
uint32_t RgbOf(DxDraw::COLORREF c);

// Whether the text opens with 【, the bracket of a speaker's name: such a
// message starts on the window's first line, any other on the second.
bool OpensWithSpeaker(std::u16string_view text);

// Makes the view's font again with its size and the settings' face, and
// takes the font change (SETTINGS_FONT cleared).
void TakeNewFont(TextScript::DxMessBase* view);

// Prints the message at once in the view's colour, without waits or
// callback, from where the text position stands: a line feed first unless
// the text opens with a speaker's name.
void PrintMessageAtOnce(TextScript::DxMessBase* view, std::u16string_view text);

}  // namespace nesu
