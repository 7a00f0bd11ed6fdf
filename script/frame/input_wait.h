// Waits on the input, frame by frame.
//
// Each wait keeps the pushed words of every frame it runs and, when it
// returns, leaves them in InputState.pushed, so that a caller sees every
// press made during the wait. The result is the whole word (pushed or
// held) of the frame that ended the wait, or 0 when it ran out.
#pragma once

#include <cstdint>

namespace nesu {

enum WaitInputFlag : int {
    WAITINPUT_CLICK = 1,  // a pushed INPUT_CLICK bit ends the wait
    WAITINPUT_SKIP = 2,   // a held INPUT_SKIP bit ends the wait
};

// frames 0: until a click (flags 0 or WAITINPUT_CLICK) or a held skip bit
// (WAITINPUT_SKIP); with WAITINPUT_CLICK it then waits for the click keys
// to be let go. frames > 0: at most that many frames, no release wait;
// WaitInput(n, 0) waits exactly n frames.
uint32_t WaitInput(int frames, int flags);
// Until `ms` milliseconds have passed (0: no limit, as WaitInput(0, flags))
// or the flags end it early; no release wait. It runs at least one frame,
// so any time up to one frame period (1/60 s) takes one frame.
uint32_t WaitInputTimeout(uint32_t ms, int flags);
// Until a click, then until the click keys are let go, then (frames not
// kept in pushed) until nothing is held. Returns the word of the click.
uint32_t WaitInputRelease();

}  // namespace nesu
