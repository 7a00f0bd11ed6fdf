/*
 * Runs frames until input, time or a frame count ends the wait. Each counted frame goes through
 * Frame, which ORs that frame's pushed word into a local accumulator, and the end tests then read
 * InputState as that frame left it. The accumulator is stored in InputState.pushed just before a
 * normal return, so an exception out of WaitFrame skips the store.
 */
#include "script/frame/input_wait.h"

#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"

namespace nesu {

namespace {

// One frame, its pushed word added to the accumulator.
void Frame(uint32_t& pushed) {
    WaitFrame();
    pushed |= InputState.pushed;
}

bool ClickEnds(int flags) { return (flags & WAITINPUT_CLICK) && (InputState.pushed & INPUT_CLICK); }
bool SkipEnds(int flags) { return (flags & WAITINPUT_SKIP) && (InputState.held & INPUT_SKIP); }

}  // namespace

uint32_t WaitInput(int frames, int flags) {
    uint32_t pushed = 0;
    uint32_t result = 0;
    if (frames == 0) {
        for (;;) {
            Frame(pushed);
            // ClickEnds can't serve here because it needs the flag bit, while flags 0 must also
            // end on a click. With WAITINPUT_SKIP alone a click is ignored.
            if ((flags == 0 || (flags & WAITINPUT_CLICK)) && (InputState.pushed & INPUT_CLICK)) {
                result = InputState.pushed;
                break;
            }
            if (SkipEnds(flags)) {
                result = InputState.held;
                break;
            }
        }
        if (flags & WAITINPUT_CLICK) {
            while (InputState.held & INPUT_CLICK) Frame(pushed);
        }
    } else {
        // A negative count runs no frame: the result is 0 and InputState.pushed becomes 0.
        while (frames-- > 0) {
            Frame(pushed);
            if (ClickEnds(flags)) {
                result = InputState.pushed;
                break;
            }
            if (SkipEnds(flags)) {
                result = InputState.held;
                break;
            }
        }
    }
    InputState.pushed = pushed;
    return result;
}

uint32_t WaitInputTimeout(uint32_t ms, int flags) {
    if (ms == 0) return WaitInput(0, flags);
    uint32_t t0 = FrameMilliseconds();
    uint32_t pushed = 0;
    uint32_t result = 0;
    for (;;) {
        Frame(pushed);
        if (ClickEnds(flags)) {
            result = InputState.pushed;
            break;
        }
        if (SkipEnds(flags)) {
            result = InputState.held;
            break;
        }
        // Tested after the input, so a click in the last frame still gives a result. The unsigned
        // difference survives a clock wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (FrameMilliseconds() - t0 >= ms) break;
    }
    InputState.pushed = pushed;
    return result;
}

uint32_t WaitInputRelease() {
    uint32_t pushed = 0;
    do {
        Frame(pushed);
    } while (!(InputState.pushed & INPUT_CLICK));
    // Taken before the release loop, whose frames replace InputState.pushed.
    uint32_t result = InputState.pushed;
    while (InputState.held & INPUT_CLICK) Frame(pushed);
    InputState.pushed = pushed;
    while (InputState.held != 0) WaitFrame();
    return result;
}

}  // namespace nesu
