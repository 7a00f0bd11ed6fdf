// The frame step: every wait of the game advances the program by exactly
// one frame through WaitFrame.
//
// One frame: the window's messages are handled (while the program is in
// the background the pump waits for events and no frame advances); a
// pending menu jump becomes a ScriptException; the input is polled into
// InputState (F12 quits); the act lists run around the scene's update and
// draw passes; and the frame waits on the platform's pacer for the next
// 1/60 s tick. The draw pass is timed: in automatic frame skip a frame
// whose drawing took d milliseconds is followed by d / 16 frames that are
// not drawn. The wait for the tick lies outside the timed drawing.
//
// Game flow never changes inside the window procedure: menu commands set
// JumpRequest or QuitRequest, which the frame turns into exceptions after
// the pump. A jump is thrown only where a handler can take it: the script
// run loop and the title menu hold a JumpHandlerScope while they run;
// frames outside every such scope leave the request pending.
#pragma once

#include <cstdint>

#include "script/frame/script_exception.h"

namespace nesu {

class DrawGroup;
class DxDirectDraw;
namespace DxDraw {
class DxScreenSurface;
}

enum JumpRequestCode : int { JUMP_NONE = 0, JUMP_TITLE = 1, JUMP_LOAD = 2, JUMP_REWIND = 3 };

// Set by the menu commands and the quick-load button; read and cleared
// only by the frame.
extern int JumpRequest;
// 1 once the player confirmed closing the window.
extern int QuitRequest;
// 0 while the program is in the background (the window procedure copies
// the frame window's active flag).
extern int AppActive;
// The frame-skip setting: 0 automatic, n draws every n-th frame.
extern int SkipFrame;

// What a frame works on, set by the engine's start-up (all null until
// then): the root group that every frame updates and draws, the screen
// under it whose skip counters the automatic frame skip sets, and the
// display object. Frames go to the current platform's window.
struct FRAMETARGETS {
    DrawGroup* root = nullptr;
    DxDraw::DxScreenSurface* screen = nullptr;
    DxDirectDraw* display = nullptr;
};
extern FRAMETARGETS FrameTargets;

// Puts the five values above back as the program starts: no request, the
// program active, every frame drawn, no targets.
void ResetFrameLoop();

// Marks a stretch of code that takes the ScriptException of a menu jump.
class JumpHandlerScope {
public:
    JumpHandlerScope() { ++depth_; }
    ~JumpHandlerScope() { --depth_; }
    JumpHandlerScope(const JumpHandlerScope&) = delete;
    JumpHandlerScope& operator=(const JumpHandlerScope&) = delete;
    static bool InForce() { return depth_ > 0; }

private:
    static inline int depth_ = 0;
};

// Runs one frame. Throws ScriptException for a pending jump (inside a
// JumpHandlerScope) and the quiet ExceptionHandle type 1 "Quit" (a
// confirmed close, F12); callers clean up and let both pass.
void WaitFrame();
// The frame proper; called by WaitFrame.
void RunFrame();
// Handles every waiting window message; while the program is in the
// background, waits for events until it comes back.
void PumpMessages();

// The millisecond clock of the current platform (0 without one).
uint32_t FrameMilliseconds();

}  // namespace nesu
