// TextScript::DxMessWindow: the box that holds the message text, a group of
// a half-transparent black background and one message view inset by
// margins. It opens and closes at once, through acts the caller runs (the
// game derives its message window with buttons from it).
#pragma once

#include "dxdraw/dxdraw/dx_draw_view.h"
#include "dxdraw/dxdraw/sprite.h"
#include "lib/act.h"
#include "script/textscript/message_view.h"

namespace nesu::TextScript {

class DxMessWindow : public DxDraw::DxDrawGroup {
public:
    // A width x height background (opaque black drawn at opacity 128 of
    // 256) and above it a view of the size within the margins, at
    // (marginLeft, marginTop), anti-aliased when asked.
    DxMessWindow(int width, int height, int marginLeft, int marginRight, int marginTop, int marginBottom,
                 bool antialias);
    ~DxMessWindow() override = default;

    // Acts that end in their first step (state -1): Open shows a hidden
    // window and its view; Close hides a shown window, the view keeping its
    // own shown flag. On a window already in that state they change
    // nothing. The caller frees them (FreeACT).
    ACT* Open();
    ACT* Close();
    // Close, run to its end one step per frame, and freed.
    void CloseAndWait();

    DxDraw::DxSurfaceSprite32* GetBackground() const { return m_pBackground; }
    DxMessView2* GetView() const { return m_pView; }

    int charWait = 0;  // the game's base per-character delay

private:
    DxDraw::DxSurfaceSprite32* m_pBackground = nullptr;  // children of the window
    DxMessView2* m_pView = nullptr;
};

// Runs a window act (Open, Close) one step per frame until it ends, and
// frees it however the wait leaves.
void RunWindowAct(ACT* act);

int MessWindowOpenAct(ACT* act, int msg, intptr_t a, intptr_t b);
int MessWindowCloseAct(ACT* act, int msg, intptr_t a, intptr_t b);

}  // namespace nesu::TextScript
