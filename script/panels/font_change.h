// Following a change of the message font made in the settings dialog,
// which raises SETTINGS_FONT in SettingsChanged.
#pragma once

namespace nesu {

namespace TextScript {
class DxMessView2;
}

// The per-character print callback of message text: throws ScriptException
// SCRIPTEX_INTERRUPT when the font setting has changed, so that the
// message is printed again in the new font. param is not used.
void ThrowIfFontChanged(int param);

// Takes a pending font change: true (and the bit cleared) when the font
// setting has changed since the last look.
bool TakeFontChange();

// Raises the font-change bit again for the next reader, when `changed`.
void PassOnFontChange(bool changed);

// Follows a font change while a panel or a screen with a view of its own
// is up: the view's font made again and the view cleared, for the caller
// to print anew. The change is passed on again however the panel ends, for
// the message window.
class FontChangeRelay {
public:
    FontChangeRelay() = default;
    ~FontChangeRelay() { PassOnFontChange(changed_); }
    FontChangeRelay(const FontChangeRelay&) = delete;
    FontChangeRelay& operator=(const FontChangeRelay&) = delete;

    // True when the font changed since the last look: the view then has the
    // settings' face at that height (no extra line advance) and is clear.
    bool Follow(TextScript::DxMessView2* view, int height);
    bool changed() const { return changed_; }

private:
    bool changed_ = false;
};

}  // namespace nesu
