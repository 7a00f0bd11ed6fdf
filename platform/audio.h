// Audio output: one stereo 16-bit device at a chosen rate.
//
// The device pulls sound through a mix callback that fills interleaved
// left/right samples. In the gtk backend (SDL2 audio) the callback runs on
// the audio library's own thread, so whatever it reads must be guarded by
// the caller's lock. In the headless backend the virtual clock pulls it: at
// every frame tick the callback is called, on the main thread, for exactly
// the samples that one more frame period makes due (rate x elapsed time,
// rounded down, so the total never drifts); the mixed stream can be written
// to a WAV file. A device that cannot be opened is simply absent: the
// program then runs silently.
//
// A device with a clock of its own (the headless one) can also run a
// periodic task on that clock, between its pulls of the mix callback, so
// that work which watches the play position (the sound manager's service
// pass) sees the same positions in every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace nesu::platform {

// Fills `frames` stereo frames (2 x frames samples) at `out`.
using MixCallback = std::function<void(int16_t* out, size_t frames)>;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;  // stops the callback before it returns
    virtual int rate() const = 0;

    // Runs `task` every `period_us` microseconds of the device's own clock,
    // on the thread that pulls the mix callback, after the samples due
    // before that moment have been mixed. The first run comes one period
    // after this call. An empty task stops it. Returns false, keeping
    // nothing, when the device has no clock to keep tasks on (the gtk
    // backend): the caller then keeps time with a thread of its own.
    virtual bool RunOnClock(uint32_t period_us, std::function<void()> task) {
        (void)period_us;
        (void)task;
        return false;
    }
};

}  // namespace nesu::platform
