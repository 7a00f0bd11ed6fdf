// The mixer behind the sound device: every buffer is a byte ring with its
// format, volume, pan and play cursor, and the platform's audio callback
// mixes all playing buffers into the stereo 16-bit output.
//
//   ISoundDevice* device = nullptr;
//   if (CreateMixerDevice(platform::CurrentPlatform(), 44100, &device) == DS_OK) {
//       ...device->CreateSoundBuffer(...)...
//       device->Release();   // closes the output
//   }
//
// Mixing: each buffer is read at its own rate (linear interpolation where
// it differs from the output's), 8-bit samples are unsigned around 0x80,
// a mono buffer plays on both sides; its gain is 10^(attenuation / 2000)
// (exactly 0 at -10000), a pan attenuates the other side by its amount,
// the primary buffer's volume scales the sum, and the sum is clipped to 16
// bits. The callback takes only the mixer's own lock, for as long as one
// call mixes; Lock and Unlock take it only to copy the locked bytes, so
// whatever decodes into a locked part does so outside it.
//
// When the output stops calling back (a device that went away) for longer
// than kStallMicros, the play cursors go on by the wall clock from then on:
// each cursor query moves every playing buffer on by the time since the
// previous query, so streams still end (that much later). An output with a
// clock of its own (headless) never stalls that way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "sound/sound_device.h"

namespace nesu {

class MixerBuffer;

class Mixer : public std::enable_shared_from_this<Mixer> {
public:
    // Mixes for an output of `rate` samples per second.
    explicit Mixer(int rate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int rate() const { return rate_; }

    // A new buffer of this mixer (what the device's CreateSoundBuffer does).
    HRESULT CreateBuffer(const DSBUFFERDESC& desc, ISoundBuffer** out);

    // The audio callback: fills `frames` stereo frames at `out` and moves
    // every playing cursor on.
    void Mix(int16_t* out, size_t frames);

    // Runs before each Mix, on the mixing thread, before the mixer's lock
    // is taken (it may lock buffers); empty: nothing runs.
    void SetBeforeMix(std::function<void()> task);

    // The wall clock in microseconds by which stalls are measured; empty:
    // the output never stalls.
    using MicrosClock = std::function<uint64_t()>;
    void SetStallClock(MicrosClock clock);
    static constexpr uint64_t kStallMicros = 500000;

private:
    friend class MixerBuffer;
    static constexpr size_t kChunkFrames = 256;

    void CatchUpLocked();
    void AdvanceAllLocked(uint64_t frames);

    const int rate_;
    // Held while the task before a mix runs, so that it is never replaced
    // or dropped in the middle of a run.
    std::mutex before_mix_mutex_;
    std::function<void()> before_mix_;
    std::mutex mutex_;
    // Guarded by mutex_:
    std::vector<MixerBuffer*> buffers_;
    float master_ = 1.0f;
    MicrosClock stall_clock_;
    uint64_t last_output_us_ = 0;  // when the output last called
    bool stalled_ = false;
    uint64_t stall_us_ = 0;        // when the cursors last followed the clock
};

// Opens the platform's output at `rate` (44100 when the rate is outside
// DSBFREQUENCY_MIN..MAX) with a mixer behind it. DSERR_NODRIVER when there
// is no platform or no output can be opened.
HRESULT CreateMixerDevice(platform::Platform* platform, int rate, ISoundDevice** out);

// Gain of an attenuation: 10^(attenuation / 2000), 0 at -10000 or below,
// 1 at 0 or above.
float GainFromAttenuation(int32_t attenuation);

}  // namespace nesu
