/*
 * Runs the game one frame at a time: messages, jump requests, input, tasks, drawing and the wait
 * for the next frame. RunFrame pumps messages first, so a quit or jump requested by a message is
 * seen before anything advances. Both leave by exception, which skips the rest of the frame.
 */
#include "script/frame/frame_loop.h"

#include "dxdraw/dxdraw/draw_context.h"
#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/view/draw_view.h"
#include "dxdraw/window/window_message.h"
#include "lib/act.h"
#include "lib/exception.h"
#include "lib/report_sites.h"
#include "platform/platform.h"
#include "script/frame/input_state.h"
#include "script/frame/script_thread.h"

namespace nesu {

namespace {

// The start values that are not zero or null.
constexpr int kStartAppActive = 1;
// While SkipFrame is not 0, RunFrame leaves the screen's skip counters alone.
constexpr int kStartSkipFrame = 1;

}  // namespace

int JumpRequest = JUMP_NONE;
int QuitRequest = 0;
int AppActive = kStartAppActive;
int SkipFrame = kStartSkipFrame;
FRAMETARGETS FrameTargets;

// Uses the same constants as the definitions above, so a reset equals the start state.
void ResetFrameLoop() {
    JumpRequest = JUMP_NONE;
    QuitRequest = 0;
    AppActive = kStartAppActive;
    SkipFrame = kStartSkipFrame;
    FrameTargets = FRAMETARGETS{};
}

namespace {

[[noreturn]] void ThrowQuit(const ReportSite& site) { throw MakeException(site, kExceptionQuit, u"Quit"); }

}  // namespace

uint32_t FrameMilliseconds() {
    platform::Platform* p = platform::CurrentPlatform();
    return p ? p->clock().Milliseconds() : 0;
}

void PumpMessages() {
    platform::Platform* p = platform::CurrentPlatform();
    if (!p) return;
    for (;;) {
        // Accelerators reach the queue as commands already.
        WindowMessage m;
        while (PeekWindowMessage(*p, m)) {
            DispatchWindowMessage(m);
            // The platform's quit ends the program as a confirmed close does.
            if (m.message == WM_QUIT) QuitRequest = 1;
            // Tested after each message, so those queued behind a quit are not dispatched.
            if (QuitRequest) ThrowQuit(sites::kQuitConfirmed);
        }
        // Tested only once the queue is empty, so a message that makes the game active again ends
        // the waiting.
        if (AppActive) return;
        // In the background nothing advances: sleep until an event comes.
        p->window().WaitEvent();
    }
}

void RunFrame() {
    PumpMessages();

    // Outside a JumpHandlerScope the request stays pending until a frame runs inside one.
    if (JumpRequest >= JUMP_TITLE && JumpRequest <= JUMP_REWIND && JumpHandlerScope::InForce()) {
        int code = JumpRequest - 1;
        // Cleared before the throw, or the next frame would jump again.
        JumpRequest = JUMP_NONE;
        throw ScriptException(code);
    }

    PollInput(&InputState);
    if (InputState.held & INPUT_QUIT) ThrowQuit(sites::kQuitKey);

    // Roots 0 and 1 run before the draw tree updates, 2 between update and drawing, and 3 to 15
    // after drawing; moving a call changes which state is drawn.
    RunACTRoots(0, 0);
    RunACTRoots(1, 1);
    DrawGroup* root = FrameTargets.root;
    if (root) root->Update();
    RunACTRoots(2, 2);

    if (root) {
        platform::Platform* p = platform::CurrentPlatform();
        DxDraw::DRAWCONTEXT ctx;
        ctx.display = FrameTargets.display;
        ctx.window = p ? &p->window().presenter() : nullptr;
        uint32_t t0 = FrameMilliseconds();
        root->Draw(&ctx);
        DxDraw::DxScreenSurface* screen = FrameTargets.screen;
        if (SkipFrame == 0 && screen && screen->m_nSkipCounter == screen->m_nSkipReload) {
            // The frame was drawn: as many frames as 16 ms went into it are
            // left out.
            uint32_t skip = (FrameMilliseconds() - t0) >> 4;
            // A draw of 40 ms gives 2 frames to leave out, one under 16 ms gives none.
            screen->m_nSkipReload = skip;
            screen->m_nSkipCounter = skip;
        }
    }

    RunACTRoots(3, 3);
    RunACTRoots(4, 4);
    RunACTRoots(5, 14);
    RunACTRoots(15, 15);

    if (platform::Platform* p = platform::CurrentPlatform()) p->clock().WaitForNextFrame();
}

void WaitFrame() {
    YieldScriptThread();
    RunFrame();
}

}  // namespace nesu
