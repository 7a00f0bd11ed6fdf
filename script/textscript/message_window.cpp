/*
 * Builds the message box and switches it between shown and hidden. The constructor adds the
 * background first and the view over it. Open and Close only make an act; its handler does the
 * work on ACTMSG_CREATE and sets the state to -1, the sign RunWindowAct waits for while it runs
 * the act and a frame in turn.
 */
#include "script/textscript/message_window.h"

#include "script/frame/frame_loop.h"

namespace nesu::TextScript {
namespace {

constexpr uint32_t kConstantOpacityKernel = 2;
constexpr int16_t kBackgroundOpacity = 128;

DxMessWindow* WindowOf(ACT* act) { return reinterpret_cast<DxMessWindow*>(act->param); }

}  // namespace

DxMessWindow::DxMessWindow(int width, int height, int marginLeft, int marginRight, int marginTop, int marginBottom,
                           bool antialias) {
    m_pBackground = new DxDraw::DxSurfaceSprite32(width, height);
    m_pBackground->m_Blt.flags = kConstantOpacityKernel;
    m_pBackground->m_Blt.level = kBackgroundOpacity;
    m_pBackground->Fill(nullptr, 0, 255);
    AddChild(m_pBackground);

    m_pView = new DxMessView2(width - marginLeft - marginRight, height - marginTop - marginBottom);
    m_pView->SetPos(marginLeft, marginTop);
    m_pView->SetTextPos(0, 0);
    AddChild(m_pView);
    // SetFlags replaces the whole word, so the current flags are read back to keep bold and
    // shadow.
    if (antialias) m_pView->SetFlags(m_pView->GetFlags() | DxDraw::TEXT_ANTIALIAS);
    charWait = 0;
}

ACT* DxMessWindow::Open() { return MakeACT(MessWindowOpenAct, reinterpret_cast<intptr_t>(this)); }
ACT* DxMessWindow::Close() { return MakeACT(MessWindowCloseAct, reinterpret_cast<intptr_t>(this)); }

void DxMessWindow::CloseAndWait() { RunWindowAct(Close()); }

void RunWindowAct(ACT* act) {
    // WaitFrame may leave by an exception; this destructor then still frees the act.
    struct Freed {
        ACT* act;
        ~Freed() { FreeACT(act); }
    } freed{act};
    while (act->state != -1) {
        RunACT(act);
        WaitFrame();
    }
}

int MessWindowOpenAct(ACT* act, int msg, intptr_t, intptr_t) {
    if (msg != ACTMSG_CREATE) return 0;
    DxMessWindow* w = WindowOf(act);
    if (!w->IsShown()) {
        w->Show();
        // The view has a shown flag of its own. If the window is already shown this branch is
        // skipped, so a view hidden inside it stays hidden.
        w->GetView()->Show();
    }
    act->state = -1;
    return 0;
}

int MessWindowCloseAct(ACT* act, int msg, intptr_t, intptr_t) {
    if (msg != ACTMSG_CREATE) return 0;
    DxMessWindow* w = WindowOf(act);
    if (w->IsShown()) w->Hide();
    act->state = -1;
    return 0;
}

}  // namespace nesu::TextScript
