/*
 * Small helpers over the message view; the one global they change is the font bit of
 * SettingsChanged.
 */
#include "script/play/message_text.h"

#include <string>

#include "script/state/game_state.h"
#include "script/textscript/message_base.h"

namespace nesu {

namespace {

constexpr char16_t kSpeakerBracket = u'\u3010';  // 【, which opens a speaker's name

}  // namespace

// Swaps the red and blue bytes and drops the top one: 0x00112233 becomes 0x00332211.
uint32_t RgbOf(DxDraw::COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

bool OpensWithSpeaker(std::u16string_view text) { return !text.empty() && text[0] == kSpeakerBracket; }

void TakeNewFont(TextScript::DxMessBase* view) {
    const SIZE pitch = view->GetCharPitch();
    view->SetFont(pitch.cx, pitch.cy - pitch.cx, ConfigData.fontName);
    // Other pending bits, such as SETTINGS_STOPSKIP, stay set.
    SettingsChanged &= ~uint32_t{SETTINGS_FONT};
}

void PrintMessageAtOnce(TextScript::DxMessBase* view, std::u16string_view text) {
    const uint32_t rgb = RgbOf(view->GetTextColor());
    if (!OpensWithSpeaker(text)) view->PrintText(0, rgb, 0, u"\n", nullptr, 0);
    // A string_view need not be zero-terminated; the copy is.
    const std::u16string copy(text);
    view->PrintText(0, rgb, 0, copy.c_str(), nullptr, 0);
}

}  // namespace nesu
