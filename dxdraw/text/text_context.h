// DxDraw::TextContext: the text record that lays characters out in a box of
// a surface and draws them with a DxFont (DxSurface32::PutChar).
//
// The record holds the box, a cursor relative to the box's top-left
// corner, the colours, the style flags, the font and an optional layout
// callback. PutChar measures a character, wraps to the next line when it
// does not fit, scrolls the box up a line when the cursor's line starts at
// or below its bottom, and draws the character with its shadow, outline and
// bold copies.
//
// Callers bracket a run of characters with Begin and End; PutChar brackets
// itself too, so it also works alone. A record begun on one surface draws
// nothing into another until it is ended.
#pragma once

#include <cstdint>
#include <string_view>

#include "dxdraw/text/font.h"
#include "lib/geometry.h"

namespace nesu::DxDraw {

class DrawContext;
class DxSurface;

inline constexpr uint32_t TEXT_BOLD = 0x1;           // each layer twice, the copy one pixel right
inline constexpr uint32_t TEXT_SHADOW = 0x2;         // a copy in the shadow colour one pixel right and down
inline constexpr uint32_t TEXT_OUTLINE = 0x4;        // eight copies in the outline colour around it
inline constexpr uint32_t TEXT_OUTLINEONLY = 0x8;    // the outline without the character itself
inline constexpr uint32_t TEXT_PROPORTIONAL = 0x10;  // widths measured with the font
inline constexpr uint32_t TEXT_ANTIALIAS = 0x8000;   // the large font, blended in 4 x 4 blocks

// Layout callback events.
enum : int {
    TEXTEVENT_BEFORE = 0,    // before a character is laid out; answer 1: handled, nothing more happens
    TEXTEVENT_DRAWN = 1,     // after a character is drawn
    TEXTEVENT_WRAPPED = 2,   // after a line wrap
    TEXTEVENT_LINEFEED = 3,  // after a line feed
    TEXTEVENT_BOXFULL = 4,   // the cursor reached the bottom (character 0); non-zero: do not scroll the pixels
};

class TextContext;
using TextLayoutCallback = int (*)(TextContext* text, DxSurface* target, int event, uint32_t c);

class TextContext {
public:
    // Everything zero but the text colour, white.
    TextContext() = default;

    // Begins the font's glyph state on the target when the record is not
    // begun (the large font with TEXT_ANTIALIAS); nests otherwise. Refused
    // (false, nothing changes) when the font serves another record or the
    // record is begun on another target.
    bool Begin(DxSurface* target);
    // Undoes one Begin; the outermost ends the font's glyph state.
    void End();
    uint32_t GetBeginCount() const { return m_BeginCount; }

    // The size of character c: the font's height, and a width measured
    // with the font under TEXT_PROPORTIONAL (the large font's advance
    // divided by 4 under TEXT_ANTIALIAS), otherwise half the height for
    // Latin-1 and half-width katakana and the height for everything else.
    // A null dc measures with the glyph state's context and needs the record
    // begun; a context without a font selected measures with the record's
    // font.
    SIZE MeasureChar(SIZE* out, DrawContext* dc, uint32_t c);
    // The sum of each code point's width plus the extra advance x over the
    // first n units of text.
    int MeasureString(DrawContext* dc, const char16_t* text, int n);
    int MeasureString(DrawContext* dc, std::u16string_view text) {
        return MeasureString(dc, text.data(), static_cast<int>(text.size()));
    }

    int32_t extraX = 0;  // added to each character's width
    int32_t extraY = 0;  // added to the line height (line spacing)
    GLYPHSTATE glyph;
    RECT box;             // where text is laid out, in the target
    int32_t cursorX = 0;  // relative to the box's top-left corner
    int32_t cursorY = 0;
    COLORREF textColor = 0xFFFFFF;
    COLORREF shadowColor = 0;
    COLORREF outlineColor = 0;
    uint32_t flags = 0;
    uint32_t layoutWords[2] = {0, 0};  // the callback owner's; never read here
    TextLayoutCallback callback = nullptr;
    DxFont* font = nullptr;  // not owned

private:
    uint32_t m_BeginCount = 0;
};

}  // namespace nesu::DxDraw
