/*
 * Mixes ring buffers of PCM sound into one stream of 16-bit stereo frames and offers this through
 * DirectSound-style device and buffer interfaces. The device passes buffer requests to the shared
 * Mixer, and each secondary buffer enters itself in the mixer's list for as long as it lives. The
 * audio output's callback calls Mix, which adds up the playing buffers in float and clips the sum.
 * Callers change buffers from outside while that callback runs, so cursors, gains and the list are
 * guarded by the mixer's mutex_. When the callback stops coming, position queries move the cursors
 * by a clock instead.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

namespace nesu {

namespace {

constexpr uint64_t kUnitStep = uint64_t{1} << 32;  // one source frame per output frame

// The block size must match channels and depth because frame counts divide by it while Fetch
// computes its own stride: 16-bit stereo has to give 2 * 16 / 8 = 4 bytes.
bool ValidPcm(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

// Rounds to the nearest integer before limiting, so a sum of 40000 becomes 32767 instead of
// wrapping to a negative sample.
int16_t Clip(float v) {
    long s = std::lrintf(v);
    return static_cast<int16_t>(std::clamp<long>(s, -32768, 32767));
}

// Reads one frame as a left and right value on the 16-bit scale, whatever the depth. With one
// channel, index Channels - 1 is 0, so both sides get the same sample.
template <int Bits, int Channels>
inline void Fetch(const uint8_t* ring, uint32_t frame, float& l, float& r) {
    if constexpr (Bits == 16) {
        int16_t s[Channels];
        std::memcpy(s, ring + size_t{frame} * 2 * Channels, sizeof s);
        l = s[0];
        r = s[Channels - 1];
    } else {
        // 8-bit PCM is unsigned with its zero at 128: byte 0 gives -32768, 128 gives 0 and 255
        // gives 32512.
        const uint8_t* p = ring + size_t{frame} * Channels;
        l = static_cast<float>((int{p[0]} - 128) * 256);
        r = static_cast<float>((int{p[Channels - 1]} - 128) * 256);
    }
}

// A steady clock never runs backwards, which CatchUpLocked needs because it subtracts unsigned
// times.
uint64_t SystemMicros() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

// Attenuation is in hundredths of a decibel: -2000 gives 10^-1 = 0.1. The minimum gives exactly 0
// rather than a tiny gain, which lets MixInto skip the sample work.
float GainFromAttenuation(int32_t attenuation) {
    if (attenuation <= DSBVOLUME_MIN) return 0.0f;
    if (attenuation >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, attenuation / 2000.0));
}

// --- buffers ---

class MixerBuffer final : public CComImpl<ISoundBuffer> {
public:
    // A secondary buffer of `bytes` in `format`, or the primary (no ring).
    MixerBuffer(std::shared_ptr<Mixer> mixer, bool primary, const WAVEFORMATEX& format, uint32_t bytes)
        : mixer_(std::move(mixer)), primary_(primary), format_(format), ring_(bytes, SilenceByte(format)) {
        // The rate is set before the buffer joins the list, since the mixing thread may reach it
        // as soon as the lock is released. The primary never joins; it only carries the master
        // volume and a format.
        if (!primary_) {
            // Whole frames only: 1003 bytes of 4-byte frames play as 250 frames.
            frames_ = bytes / format_.nBlockAlign;
            SetRateLocked(format_.nSamplesPerSec);
            std::lock_guard lock(mixer_->mutex_);
            mixer_->buffers_.push_back(this);
        }
    }

    HRESULT QueryInterface(const GUID& iid, void** out) override {
        return AnswerInterface(this, iid, out, {&IID_IUnknown});
    }

    // Hands out a staging copy rather than the ring, so the mixer can go on reading the ring while
    // the caller writes. Unlock copies the result back. In a ring of 1000 bytes, locking 300 at
    // offset 900 gives parts of 100 and 200 bytes.
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                 uint32_t* bytes2) override {
        if (primary_) return DSERR_PRIOLEVELNEEDED;
        if (!part1 || !bytes1 || offset >= ring_.size() || bytes == 0 || bytes > ring_.size())
            return DSERR_INVALIDPARAM;
        const uint32_t first = std::min<uint32_t>(bytes, static_cast<uint32_t>(ring_.size()) - offset);
        if (first < bytes && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
        {
            // Claiming the buffer first lets the allocation below run without the mixer's lock, so
            // mixing does not wait for it.
            std::lock_guard lock(mixer_->mutex_);
            if (locked_) return DSERR_INVALIDCALL;
            locked_ = true;
        }
        try {
            staging_.resize(bytes);
        } catch (const std::bad_alloc&) {
            std::lock_guard lock(mixer_->mutex_);
            locked_ = false;
            return DSERR_OUTOFMEMORY;
        }
        {
            // The staging area starts with the ring's present contents, so bytes the caller leaves
            // alone are written back unchanged.
            std::lock_guard lock(mixer_->mutex_);
            std::memcpy(staging_.data(), ring_.data() + offset, first);
            std::memcpy(staging_.data() + first, ring_.data(), bytes - first);
        }
        lock_offset_ = offset;
        lock_bytes_ = bytes;
        *part1 = staging_.data();
        *bytes1 = first;
        if (part2) *part2 = first < bytes ? staging_.data() + first : nullptr;
        if (bytes2) *bytes2 = bytes - first;
        return DS_OK;
    }

    HRESULT Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) override {
        if (primary_) return DSERR_PRIOLEVELNEEDED;
        std::lock_guard lock(mixer_->mutex_);
        if (!locked_ || part1 != staging_.data()) return DSERR_INVALIDPARAM;
        const uint32_t size = static_cast<uint32_t>(ring_.size());
        const uint32_t first = std::min(lock_bytes_, size - lock_offset_);
        // The caller may commit less than it locked; a larger count is cut to the locked part.
        const uint32_t n1 = std::min(bytes1, first);
        std::memcpy(ring_.data() + lock_offset_, staging_.data(), n1);
        // The second part begins right after the first in staging_ and lands at the start of the
        // ring. For a lock that did not wrap, n2 is 0.
        if (part2 == staging_.data() + first) {
            const uint32_t n2 = std::min(bytes2, lock_bytes_ - first);
            std::memcpy(ring_.data(), staging_.data() + first, n2);
        }
        locked_ = false;
        return DS_OK;
    }

    // Starts from the present cursor without rewinding; a buffer that was stopped goes on where it
    // was, one that ran to its end starts at frame 0.
    HRESULT Play(uint32_t flags) override {
        std::lock_guard lock(mixer_->mutex_);
        playing_ = true;
        looping_ = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }

    HRESULT Stop() override {
        std::lock_guard lock(mixer_->mutex_);
        playing_ = false;
        return DS_OK;
    }

    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        if (primary_) return DSERR_UNSUPPORTED;
        std::lock_guard lock(mixer_->mutex_);
        // Mix normally moves the cursor; this keeps it moving for callers that poll while no
        // output is being asked for.
        mixer_->CatchUpLocked();
        // The fraction of a frame is dropped: position 10.5 with 4-byte frames reports byte 40.
        const uint32_t at = static_cast<uint32_t>(pos_ >> 32) * format_.nBlockAlign;
        if (play) *play = at;
        if (write) *write = at;
        return DS_OK;
    }

    HRESULT SetCurrentPosition(uint32_t offset) override {
        if (primary_) return DSERR_UNSUPPORTED;
        if (offset >= ring_.size()) return DSERR_INVALIDPARAM;
        std::lock_guard lock(mixer_->mutex_);
        pos_ = uint64_t{offset / format_.nBlockAlign} << 32;
        return DS_OK;
    }

    HRESULT SetVolume(int32_t attenuation) override {
        if (attenuation < DSBVOLUME_MIN || attenuation > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        std::lock_guard lock(mixer_->mutex_);
        if (primary_) {
            // The primary's volume scales the whole mix, as MixInto multiplies it into both gains
            // of a buffer.
            mixer_->master_ = GainFromAttenuation(attenuation);
        } else {
            volume_ = attenuation;
            UpdateGainsLocked();
        }
        return DS_OK;
    }

    HRESULT SetPan(int32_t pan) override {
        if (primary_) return DSERR_UNSUPPORTED;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        std::lock_guard lock(mixer_->mutex_);
        pan_ = pan;
        UpdateGainsLocked();
        return DS_OK;
    }

    HRESULT SetFrequency(uint32_t rate) override {
        if (primary_) return DSERR_UNSUPPORTED;
        if (rate == 0) rate = format_.nSamplesPerSec;  // back to the format's own rate
        if (rate < DSBFREQUENCY_MIN || rate > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
        std::lock_guard lock(mixer_->mutex_);
        SetRateLocked(rate);
        return DS_OK;
    }

    HRESULT GetStatus(uint32_t* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        std::lock_guard lock(mixer_->mutex_);
        *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }

    HRESULT Restore() override { return DS_OK; }  // memory of our own is never lost

    HRESULT SetFormat(const WAVEFORMATEX& format) override {
        if (!primary_) return DSERR_INVALIDCALL;
        // The rate must equal the mixer's, because the finished mix is not resampled. The accepted
        // format is only stored; Mix still writes 16-bit stereo.
        if (!ValidPcm(format) || format.nSamplesPerSec != static_cast<uint32_t>(mixer_->rate()))
            return DSERR_BADFORMAT;
        format_ = format;
        return DS_OK;
    }

    // --- for the mixer, under its lock ---

    bool playing() const { return playing_; }

    // Adds to `acc` rather than overwriting it, so the caller must clear it before the first
    // buffer.
    void MixInto(float* acc, size_t n, float master) {
        const float gl = gain_l_ * master, gr = gain_r_ * master;
        if (frames_ == 0) {
            playing_ = false;
            return;
        }
        // A silent buffer still moves on, so it ends or loops at the same time as an audible one.
        if (gl == 0.0f && gr == 0.0f) {
            Advance(n);
            return;
        }
        const bool mono = format_.nChannels == 1;
        // Depth and channel count are chosen once here, which keeps those tests out of the
        // per-frame loop.
        if (format_.wBitsPerSample == 16) {
            mono ? MixFrames<16, 1>(acc, n, gl, gr) : MixFrames<16, 2>(acc, n, gl, gr);
        } else {
            mono ? MixFrames<8, 1>(acc, n, gl, gr) : MixFrames<8, 2>(acc, n, gl, gr);
        }
    }

    // Moves the cursor on by `n` output frames without mixing.
    void Advance(uint64_t n) {
        if (!playing_ || frames_ == 0) return;
        const uint64_t end = uint64_t{frames_} << 32;
        // The product is taken in 128 bits because a 32.32 step times a large `n` can exceed 64.
        // With 10 frames, cursor 8 and 5 frames to go, a looping buffer lands on 3 and any other
        // stops at 0.
        const unsigned __int128 to = static_cast<unsigned __int128>(step_) * n + pos_;
        if (to < end) {
            pos_ = static_cast<uint64_t>(to);
        } else if (looping_) {
            pos_ = static_cast<uint64_t>(to % end);
        } else {
            playing_ = false;
            pos_ = 0;
        }
    }

private:
    ~MixerBuffer() override {
        if (primary_) return;
        // The list holds plain pointers, so the buffer must leave it under the lock before its
        // memory goes; Mix could otherwise still be reading it.
        std::lock_guard lock(mixer_->mutex_);
        auto& list = mixer_->buffers_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    // Zero bytes in an 8-bit ring would be the lowest sample value, not silence.
    static uint8_t SilenceByte(const WAVEFORMATEX& f) { return f.wBitsPerSample == 8 ? 0x80 : 0; }

    // A 22050 Hz buffer in a 44100 Hz mix gets a step of 0x80000000, half a source frame per
    // output frame.
    void SetRateLocked(uint32_t rate) { step_ = (uint64_t{rate} << 32) / static_cast<uint32_t>(mixer_->rate()); }

    // Panning only weakens the opposite side: pan 1000 leaves the right gain at g and cuts the
    // left to about 0.316 g. Must run after each change of volume_ or pan_.
    void UpdateGainsLocked() {
        const float g = GainFromAttenuation(volume_);
        gain_l_ = g * (pan_ > 0 ? GainFromAttenuation(-pan_) : 1.0f);
        gain_r_ = g * (pan_ < 0 ? GainFromAttenuation(pan_) : 1.0f);
    }

    // Resamples by stepping a 32.32 cursor and blending two neighbouring frames. It works on a
    // local cursor and stores it back at the end, or resets it when the sound runs out.
    template <int Bits, int Channels>
    void MixFrames(float* acc, size_t n, float gl, float gr) {
        const uint8_t* ring = ring_.data();
        const uint64_t end = uint64_t{frames_} << 32;
        uint64_t pos = pos_;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t f = static_cast<uint32_t>(pos >> 32);
            float l, r;
            Fetch<Bits, Channels>(ring, f, l, r);
            if (step_ != kUnitStep) {
                const uint32_t frac = static_cast<uint32_t>(pos);
                if (frac != 0) {
                    uint32_t g = f + 1;
                    // The last frame has no successor: a loop blends towards frame 0, a single
                    // play holds the last frame.
                    if (g == frames_) g = looping_ ? 0 : f;
                    float l1, r1;
                    Fetch<Bits, Channels>(ring, g, l1, r1);
                    // Scales the low 32 bits to a share of a frame: 0x40000000 is 0.25, so between
                    // samples 0 and 100 the result is 25.
                    const float t = static_cast<float>(frac) * (1.0f / 4294967296.0f);
                    l += (l1 - l) * t;
                    r += (r1 - r) * t;
                }
            }
            acc[2 * i] += l * gl;
            acc[2 * i + 1] += r * gr;
            pos += step_;
            if (pos >= end) {
                // Returning early leaves the rest of `acc` to the other buffers, and the zero
                // cursor makes the next Play start from the beginning.
                if (!looping_) {
                    playing_ = false;
                    pos_ = 0;
                    return;
                }
                // A remainder, not one subtraction, because a high rate over a very short ring can
                // pass its end more than once in a step.
                pos %= end;
            }
        }
        pos_ = pos;
    }

    // Shared ownership keeps the mutex and the list alive until the last buffer has removed
    // itself.
    const std::shared_ptr<Mixer> mixer_;
    const bool primary_;
    WAVEFORMATEX format_;
    std::vector<uint8_t> ring_;
    uint32_t frames_ = 0;

    // Guarded by the mixer's lock:
    uint64_t pos_ = 0;   // play position in frames, 32.32 fixed point
    uint64_t step_ = 0;  // frames per output frame, 32.32
    bool playing_ = false;
    bool looping_ = false;
    bool locked_ = false;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    float gain_l_ = 1.0f;
    float gain_r_ = 1.0f;

    // The locker's own while locked_:
    std::vector<uint8_t> staging_;
    uint32_t lock_offset_ = 0;
    uint32_t lock_bytes_ = 0;
};

// --- the mixer ---

Mixer::Mixer(int rate) : rate_(rate) {}
Mixer::~Mixer() = default;

// A primary takes neither size nor format from the descriptor; a secondary needs both, with room
// for at least one whole frame. `out` is null after a failure past the first check.
HRESULT Mixer::CreateBuffer(const DSBUFFERDESC& desc, ISoundBuffer** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (desc.dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    if (desc.dwFlags & DSBCAPS_PRIMARYBUFFER) {
        if (desc.dwBufferBytes != 0 || desc.lpwfxFormat) return DSERR_INVALIDPARAM;
        *out = new (std::nothrow) MixerBuffer(shared_from_this(), true, MakePcmFormat(2, uint32_t(rate_), 16), 0);
        return *out ? DS_OK : DSERR_OUTOFMEMORY;
    }
    if (!desc.lpwfxFormat) return DSERR_INVALIDPARAM;
    if (!ValidPcm(*desc.lpwfxFormat)) return DSERR_BADFORMAT;
    if (desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX ||
        desc.dwBufferBytes < desc.lpwfxFormat->nBlockAlign)
        return DSERR_INVALIDPARAM;
    // The ring is allocated inside the constructor, so a plain new with a catch covers both the
    // object and its samples.
    try {
        *out = new MixerBuffer(shared_from_this(), false, *desc.lpwfxFormat, desc.dwBufferBytes);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}

void Mixer::Mix(int16_t* out, size_t frames) {
    {
        // The task runs before mutex_ is taken, so it can call buffer methods that take that lock.
        // Its own mutex stays held meanwhile, so SetBeforeMix from another thread waits for a
        // running task to finish.
        std::lock_guard before(before_mix_mutex_);
        if (before_mix_) before_mix_();
    }
    float acc[kChunkFrames * 2];
    std::lock_guard lock(mutex_);
    // Each mix restarts the stall timing, which hands the cursors back from the clock to the
    // output.
    if (stall_clock_) last_output_us_ = stall_clock_();
    stalled_ = false;
    // Works in chunks so that the accumulator has a fixed size on the stack however many frames
    // are asked for.
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(kChunkFrames, frames - done);
        std::fill(acc, acc + 2 * n, 0.0f);
        for (MixerBuffer* b : buffers_)
            if (b->playing()) b->MixInto(acc, n, master_);
        // Clipping comes after the whole sum: 30000 + 30000 - 20000 reaches 40000 and is limited
        // once, not at each buffer.
        for (size_t i = 0; i < 2 * n; ++i) out[2 * done + i] = Clip(acc[i]);
        done += n;
    }
}

void Mixer::SetBeforeMix(std::function<void()> task) {
    std::lock_guard before(before_mix_mutex_);
    before_mix_ = std::move(task);
}

// An empty clock turns catching up off. With a clock, the present counts as the last output, so a
// stall is measured from here and not from time 0.
void Mixer::SetStallClock(MicrosClock clock) {
    std::lock_guard lock(mutex_);
    stall_clock_ = std::move(clock);
    if (stall_clock_) last_output_us_ = stall_clock_();
}

// The first query past the threshold only notes the time; later ones advance by the time since the
// previous query. At 44100 Hz, 10000 microseconds between two queries move the cursors 441 output
// frames.
void Mixer::CatchUpLocked() {
    if (!stall_clock_) return;
    const uint64_t now = stall_clock_();
    if (now - last_output_us_ < kStallMicros) return;
    // Stalled: from the moment that is seen on, the cursors follow the
    // clock in the small steps of the queries, never jumping by more than
    // the time between two of them.
    if (stalled_) AdvanceAllLocked((now - stall_us_) * static_cast<uint64_t>(rate_) / 1000000u);
    stalled_ = true;
    stall_us_ = now;
}

void Mixer::AdvanceAllLocked(uint64_t frames) {
    for (MixerBuffer* b : buffers_) b->Advance(frames);
}

// --- the device ---

namespace {

class MixerDevice final : public CComImpl<ISoundDevice> {
public:
    MixerDevice(std::shared_ptr<Mixer> mixer, std::unique_ptr<platform::AudioDevice> output)
        : mixer_(std::move(mixer)), output_(std::move(output)) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override {
        return AnswerInterface(this, iid, out, {&IID_IUnknown});
    }

    HRESULT SetCooperativeLevel(platform::Owner, uint32_t level) override {
        return level >= DSSCL_NORMAL && level <= DSSCL_WRITEPRIMARY ? DS_OK : DSERR_INVALIDPARAM;
    }

    HRESULT CreateSoundBuffer(const DSBUFFERDESC& desc, ISoundBuffer** out) override {
        return mixer_->CreateBuffer(desc, out);
    }

    // The stall clock is dropped only once the output has accepted the task; after a refusal the
    // catching up stays as it was.
    bool RunOnClock(uint32_t period_us, std::function<void()> task) override {
        if (!output_->RunOnClock(period_us, std::move(task))) return false;
        mixer_->SetStallClock({});  // the output's clock is the only clock
        return true;
    }

    bool RunBeforeEachMix(std::function<void()> task) override {
        mixer_->SetBeforeMix(std::move(task));
        return true;
    }

private:
    // The output goes first, while the mixer its callback uses still exists.
    ~MixerDevice() override { output_.reset(); }  // no callback runs after this

    std::shared_ptr<Mixer> mixer_;
    std::unique_ptr<platform::AudioDevice> output_;
};

}  // namespace

HRESULT CreateMixerDevice(platform::Platform* platform, int rate, ISoundDevice** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!platform) return DSERR_NODRIVER;
    // A rate out of range falls back to 44100 instead of failing.
    if (rate < int(DSBFREQUENCY_MIN) || rate > int(DSBFREQUENCY_MAX)) rate = 44100;
    // The mixer has to be held by a shared_ptr, since CreateBuffer calls shared_from_this. The
    // output's callback, the device and the buffers each keep it alive.
    auto mixer = std::make_shared<Mixer>(rate);
    std::unique_ptr<platform::AudioDevice> output =
        platform->OpenAudio(rate, [mixer](int16_t* samples, size_t frames) { mixer->Mix(samples, frames); });
    if (!output) return DSERR_NODRIVER;
    mixer->SetStallClock(SystemMicros);
    *out = new MixerDevice(std::move(mixer), std::move(output));
    return DS_OK;
}

}  // namespace nesu
