/*
 * Puts up a half-opaque panel with a text view above it, then runs frames until the user answers
 * or the notice ends. Holders local to each call own the sprites, so a return or an exception
 * takes them down. In the frame loops a FontChangeRelay watches for a new font; when it reports
 * one the view has already been cleared, and the caller prints its text again.
 */
#include "script/panels/panels.h"

#include <string>

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/text/text_context.h"
#include "dxdraw/view/hover_tracker.h"
#include "lib/text.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"
#include "script/frame/input_wait.h"
#include "script/panels/font_change.h"
#include "script/panels/panel_sprites.h"
#include "script/state/game_state.h"
#include "script/textscript/message_view.h"

namespace nesu {
namespace {

using TextScript::DxMessView2;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr int kFontHeight = 32;

// A text view of the panel with the settings' face at height 32, at
// (40, y) on the screen, above its panel.
SpriteHolder MakeView(int height, int y, bool antialias, DxMessView2*& view) {
    // The out pointer does not own the view; it is good only while the returned holder, or a copy
    // of it, lives.
    view = new DxMessView2(720, height);
    SpriteHolder holder = HoldSprite(view);
    view->SetPos(40, y);
    view->SetFont(kFontHeight, 0, ConfigData.fontName);
    if (antialias) view->SetFlags(view->GetFlags() | DxDraw::TEXT_ANTIALIAS);
    if (FrameTargets.screen) FrameTargets.screen->AddChild(view);
    return holder;
}

void Print(DxMessView2* view, int x, int y, const std::u16string& text, uint32_t color) {
    view->SetTextPos(x, y);
    view->PrintText(0, color, 0, text.c_str(), nullptr, 0);
}

// The text centred on the view's first line, in white.
void PrintCentred(DxMessView2* view, const std::u16string& text) {
    DxDraw::TextContext& t = view->GetTextContext();
    int width = 0;
    // Measuring needs an open text context. If Begin fails the width stays 0 and the text starts
    // at the middle, x 360 in a 720-pixel view; a width of 320 would start it at 200.
    if (t.Begin(static_cast<DxDraw::DxSurface*>(view))) {
        width = t.MeasureString(nullptr, text);
        t.End();
    }
    Print(view, (view->GetWidth() - width) / 2, 0, text, kWhite);
}

struct Answer {
    std::u16string text;
    int x, y;  // in the view
    int width;
};

}  // namespace

SpriteHolder MakePanel(int width, int height, int y, DxDraw::DxDrawGroup* parent) {
    // No parent is passed here, so the opacity is set before the panel joins a group. With neither
    // a parent nor a screen the panel is returned unattached.
    SpriteHolder panel = SheetSprite(AreaFrame(72, 240, width, height), DxDraw::BLT_ALPHA | 2, 108, y, nullptr);
    panel->m_Blt.level = 0x80;
    if (!parent) parent = FrameTargets.screen;
    if (parent) parent->AddChild(panel.get());
    return panel;
}

int ShowYesNoBox(std::u16string_view question) {
    // An owned copy, because printing needs a terminated string and a string_view does not promise
    // one.
    const std::u16string text(question);
    Answer answers[2] = {{u"はい", 264, 42, 0}, {u"いいえ", 360, 42, 0}};
    RECT rects[2];
    // The answers' view positions plus the view's screen x of 40: 264 + 40 = 304 and 360 + 40 =
    // 400. The rows 190 to 230 leave 4 pixels above and below the 32-pixel line, which starts at
    // 152 + 42 = 194.
    const int hitLeft[2] = {304, 400};
    for (int i = 0; i < 2; ++i) {
        answers[i].width = GetDisplayWidth(answers[i].text) * 16;
        rects[i] = {hitLeft[i], 190, hitLeft[i] + answers[i].width, 230};
    }

    // Declared first and so destroyed last: the font bit is raised again after the view and panel
    // holders have let go.
    FontChangeRelay font;
    SpriteHolder panel = MakePanel(584, 82, 148);
    DxMessView2* view = nullptr;
    SpriteHolder viewHolder = MakeView(126, 152, false, view);
    const auto printAll = [&] {
        PrintCentred(view, text);
        for (const Answer& a : answers) Print(view, a.x, a.y, a.text, kWhite);
    };
    const auto repaint = [&](int i, uint32_t color) {
        const Answer& a = answers[i];
        const RECT area{a.x, a.y, a.x + a.width, a.y + kFontHeight};
        // Clears the old text to transparent, so that the new colour is not drawn over the old
        // glyphs.
        view->Fill(&area, 0, 0);
        Print(view, a.x, a.y, a.text, color);
    };
    printAll();

    HoverTracker hover;
    hover.Reset();
    int last = -1;
    for (;;) {
        WaitFrame();
        if (font.Follow(view, kFontHeight)) printAll();
        const int hovered = hover.Update(rects, 2, InputState.mouseX, InputState.mouseY, nullptr);
        // Repaints only when the hover changes. Moving from the first answer to the second turns 0
        // white, then 1 red.
        if (hovered != last) {
            if (last >= 0) repaint(last, kWhite);
            if (hovered >= 0) repaint(hovered, kRed);
            last = hovered;
        }
        if (hovered >= 0 && (InputState.pushed & INPUT_LBUTTON)) return hovered == 0 ? 1 : 0;
    }
}

void ShowNotice(std::u16string_view notice, int ms) {
    const std::u16string text(notice);
    FontChangeRelay font;
    SpriteHolder panel = MakePanel(584, 42, 340);
    DxMessView2* view = nullptr;
    SpriteHolder viewHolder = MakeView(42, 344, true, view);
    PrintCentred(view, text);
    // The notice is already visible here; the time spent waiting for release does not count
    // towards ms.
    while (InputState.held != 0) {
        WaitFrame();
        if (font.Follow(view, kFontHeight)) PrintCentred(view, text);
    }
    // An ms of 0 sets no time limit: the wait then lasts until a click and its release.
    WaitInputTimeout(static_cast<uint32_t>(ms), WAITINPUT_CLICK);
}

}  // namespace nesu
