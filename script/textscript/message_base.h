// TextScript::DxMessBase: the text output the game prints its messages
// through. DxMessView2 (message_view.h) is the one implementation; the game's
// message window, panels and backlog drive it through this interface.
#pragma once

#include <cstdint>

#include "dxdraw/text/font.h"
#include "lib/act.h"
#include "lib/geometry.h"
#include "script/textscript/text_cell.h"

namespace nesu::TextScript {

// Called before each character's delay with its parameter; may throw (the
// game throws ScriptException when the font setting changes mid-print).
using MessCallback = void (*)(int param);

class DxMessBase {
public:
    DxMessBase() = default;
    DxMessBase(const DxMessBase&) = delete;
    DxMessBase& operator=(const DxMessBase&) = delete;
    virtual ~DxMessBase() = default;

    // Fills the whole surface with the colour (0xRRGGBB), every pixel
    // transparent.
    virtual void Clear(uint32_t color) = 0;
    virtual void SetTextPos(int x, int y) = 0;
    virtual POINT GetTextPos() = 0;
    // {font height + extra x advance, font height + extra y advance}: the
    // step of a character and of a line.
    virtual SIZE GetCharPitch() = 0;
    virtual DxDraw::COLORREF GetTextColor() = 0;
    virtual DxDraw::COLORREF GetOutlineColor() = 0;
    virtual DxDraw::COLORREF GetShadowColor() = 0;
    virtual void SetTextColor(DxDraw::COLORREF color) = 0;
    virtual void SetOutlineColor(DxDraw::COLORREF color) = 0;
    virtual void SetShadowColor(DxDraw::COLORREF color) = 0;
    // A new font of the face (null: "ＭＳ ゴシック") and height, with no extra
    // x advance and lineSpacing as the extra y advance.
    virtual void SetFont(int height, int lineSpacing, const char16_t* face) = 0;
    // The second layout word of the text record.
    virtual uint32_t GetLayoutWord() = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void Hide() = 0;
    virtual void Show() = 0;
    // Prints the cells up to the end cell with the colour (0xRRGGBB), the
    // per-character delay in milliseconds and the callback.
    virtual void PrintCells(int ignored, uint32_t color, int delayMs, TextCell* cells, MessCallback callback,
                            int param) = 0;
    // Expands the text into cells (ExpandText) and prints them with
    // PrintCells.
    virtual void PrintText(int ignored, uint32_t color, int delayMs, const char16_t* text, MessCallback callback,
                           int param);
    // Each cell up to the end cell, with the settings as they stand.
    virtual void PutCells(int ignored, TextCell* cells) = 0;
    // Waits frame by frame for the player (see message_view.h); the input
    // bits that ended the wait, 0 when the voice ended it.
    virtual uint32_t WaitClick(int cursorKind, int voiceChannel) = 0;
    // The text flags (TEXT_BOLD, ...) of the text record.
    virtual void SetFlags(uint32_t flags) = 0;
    virtual uint32_t GetFlags() = 0;
    // Starts the click wait as an act the caller runs.
    virtual ACT* StartClickWait(int cursorKind, int voiceChannel) = 0;

    MessCallback callback = nullptr;
    int callbackParam = 0;
    int charDelay = 0;    // per-character delay in milliseconds; 0 for none
    int charDelayOn = 0;  // the delay's switch
    int autoDelay = 0;    // auto advance of the click wait in milliseconds; 0 for none
};

}  // namespace nesu::TextScript
