/*
 * Stores a clock reading and compares later ones with it; until Start runs, IsElapsed measures
 * from 0.
 */
#include "script/frame/timer.h"

#include "script/frame/frame_loop.h"

namespace nesu {

uint32_t Timer::Start() {
    start = FrameMilliseconds();
    return start;
}

bool Timer::IsElapsed(uint32_t ms) const { return FrameMilliseconds() - start >= ms; }

}  // namespace nesu
