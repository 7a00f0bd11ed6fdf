// TextScript::DxMessView2: a message view, a sprite that is its own 32-bit
// surface, on which message text is drawn character by character with a
// per-character delay.
//
// Printing runs frames: after each character (a surrogate pair counts as
// one) with the delay on, the callback is called and, unless a Ctrl key is
// held, the view waits the delay through WaitInputTimeout, which a click or
// a held skip key ends early. So the scene keeps animating, and a
// ScriptException or the quiet quit may leave the print; the text record is
// ended and the cells freed however it leaves.
//
// Cells, as PutCells treats them (text_cell.h):
//   1 a UTF-16 unit; a high surrogate waits for the next character cell:
//     a low surrogate completes the pair, anything else prints a
//     replacement character and then itself
//   2 delay := value   4 text colour := value   6 delay on := value != 0
//   5, 8, 9 bold, shadow, outline on or off   7 nothing   0 the end
//
// The click wait shows a blinking 16 x 16 cursor from the cursor sheet
// (the system image sheet, given with SetCursorSheet) at the view's
// bottom-right corner, in the view's group, and ends on a newly pushed left
// button, Enter or Escape, when the voice that was playing at its start
// ends, or through the auto delay.
#pragma once

#include <cstdint>

#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/text/text_context.h"
#include "script/textscript/message_base.h"

namespace nesu::TextScript {

class DxMessView2 : public DxMessBase, public DxDraw::DxSurfaceSprite32 {
public:
    // A transparent width x height surface at (0, 0), drawn with per-pixel
    // alpha; the text box is the whole surface, the flags bold and shadow,
    // the text white. No font until SetFont.
    DxMessView2(int width, int height);
    ~DxMessView2() override;

    void Clear(uint32_t color) override;
    void SetTextPos(int x, int y) override;
    POINT GetTextPos() override;
    SIZE GetCharPitch() override;
    DxDraw::COLORREF GetTextColor() override { return m_Text.textColor; }
    DxDraw::COLORREF GetOutlineColor() override { return m_Text.outlineColor; }
    DxDraw::COLORREF GetShadowColor() override { return m_Text.shadowColor; }
    void SetTextColor(DxDraw::COLORREF color) override { m_Text.textColor = color; }
    void SetOutlineColor(DxDraw::COLORREF color) override { m_Text.outlineColor = color; }
    void SetShadowColor(DxDraw::COLORREF color) override { m_Text.shadowColor = color; }
    // A height below 1 is refused and the font stays; so is a change while
    // the view prints. Throws ExceptionHandle when no face can serve (the
    // font then stays too).
    void SetFont(int height, int lineSpacing, const char16_t* face) override;
    uint32_t GetLayoutWord() override { return m_Text.layoutWords[1]; }
    int GetWidth() const override { return DxSurfaceSprite32::GetWidth(); }
    int GetHeight() const override { return DxSurfaceSprite32::GetRowCount(); }
    // The view tree's Hide and Show.
    void Hide() override;
    void Show() override;
    void PrintCells(int ignored, uint32_t color, int delayMs, TextCell* cells, MessCallback callback,
                    int param) override;
    void PutCells(int ignored, TextCell* cells) override;
    uint32_t WaitClick(int cursorKind, int voiceChannel) override;
    void SetFlags(uint32_t flags) override { m_Text.flags = flags; }
    uint32_t GetFlags() override { return m_Text.flags; }
    ACT* StartClickWait(int cursorKind, int voiceChannel) override;

    // The view-tree flags keep their name beside the text flags.
    using DxDraw::DxSurfaceSprite32::SetFlags;

    // The sheet the click-wait cursor is cut from (not owned); none draws
    // no cursor.
    void SetCursorSheet(DxDraw::DxSurface* sheet) { m_pCursorSheet = sheet; }
    DxDraw::TextContext& GetTextContext() { return m_Text; }
    DxDraw::DxFont* GetFont() const { return m_Text.font; }
    char16_t GetPendingSurrogate() const { return m_PendingHigh; }

private:
    void PutCell(const TextCell& cell);
    void PutCodePoint(uint32_t c);

    DxDraw::TextContext m_Text;
    char16_t m_PendingHigh = 0;
    DxDraw::DxSurface* m_pCursorSheet = nullptr;
};

// The click wait's act handler (the act's parameter is the view).
int ClickWaitAct(ACT* act, int msg, intptr_t a, intptr_t b);

}  // namespace nesu::TextScript
