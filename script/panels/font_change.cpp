/*
 * Turns the SETTINGS_FONT bit into an exception, or takes it and gives it back later. Taking
 * clears the bit, so the relay follows one change once; changed_ remembers it until the destructor
 * raises the bit again.
 */
#include "script/panels/font_change.h"

#include "script/frame/script_exception.h"
#include "script/state/game_state.h"
#include "script/textscript/message_view.h"

namespace nesu {

void ThrowIfFontChanged(int /*param*/) {
    // The bit is only tested, so it is still pending for the code that catches the exception.
    if (SettingsChanged & SETTINGS_FONT) throw ScriptException(SCRIPTEX_INTERRUPT);
}

bool TakeFontChange() {
    if (!(SettingsChanged & SETTINGS_FONT)) return false;
    SettingsChanged &= ~uint32_t{SETTINGS_FONT};
    return true;
}

void PassOnFontChange(bool changed) {
    if (changed) SettingsChanged |= SETTINGS_FONT;
}

bool FontChangeRelay::Follow(TextScript::DxMessView2* view, int height) {
    if (!TakeFontChange()) return false;
    view->SetFont(height, 0, ConfigData.fontName);
    view->Clear(0);
    changed_ = true;
    return true;
}

}  // namespace nesu
