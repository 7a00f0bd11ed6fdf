// Following a change of the message font made in the settings dialog,
// which raises SETTINGS_FONT in SettingsChanged.
#pragma once

namespace nesu {

// The per-character print callback of message text: throws ScriptException
// SCRIPTEX_INTERRUPT when the font setting has changed, so that the
// message is printed again in the new font. param is not used.
void ThrowIfFontChanged(int param);

// Takes a pending font change: true (and the bit cleared) when the font
// setting has changed since the last look.
bool TakeFontChange();

// Raises the font-change bit again for the next reader, when `changed`.
void PassOnFontChange(bool changed);

}  // namespace nesu
