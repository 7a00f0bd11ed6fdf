// The audio output as the sound manager drives it: a device that makes
// buffers, and buffers that are byte rings with a format and a play cursor.
//
// The mixer (sound/mixer.h) implements these over the platform's audio
// output; tests put fakes of their own behind them. Operations answer
// HRESULT codes (DS_OK, DSERR_*); volumes are attenuations in hundredths of
// a decibel (0 full, -10000 silence) and pans run from -10000 (left only)
// to 10000 (right only).
//
//   ISoundBuffer* b = nullptr;
//   DSBUFFERDESC desc{sizeof desc, DSBCAPS_CTRLVOLUME, bytes, 0, &format};
//   if (device->CreateSoundBuffer(desc, &b) == DS_OK) {
//       void* p1; uint32_t n1; void* p2; uint32_t n2;
//       b->Lock(0, bytes, &p1, &n1, &p2, &n2);   // one part, or two at the wrap
//       ...write n1 bytes at p1 and n2 at p2...
//       b->Unlock(p1, n1, p2, n2);
//       b->Play(DSBPLAY_LOOPING);
//       b->Release();
//   }
//
// The locked parts are the caller's until Unlock, which hands their bytes
// over; a buffer is locked by one caller at a time.
#pragma once

#include <cstdint>
#include <functional>

#include "lib/combase/com_base.h"
#include "platform/dialog.h"
#include "sound/wave_format.h"

namespace nesu {

inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
inline constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);

// Buffer capabilities (DSBUFFERDESC::dwFlags).
inline constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
inline constexpr uint32_t DSBCAPS_STATIC = 0x2;
inline constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
inline constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
inline constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
inline constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
inline constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;
inline constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;

inline constexpr uint32_t DSBPLAY_LOOPING = 0x1;

inline constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
inline constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x2;
inline constexpr uint32_t DSBSTATUS_LOOPING = 0x4;

inline constexpr int32_t DSBVOLUME_MIN = -10000;
inline constexpr int32_t DSBVOLUME_MAX = 0;
inline constexpr int32_t DSBPAN_LEFT = -10000;
inline constexpr int32_t DSBPAN_RIGHT = 10000;
inline constexpr uint32_t DSBSIZE_MIN = 4;
inline constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;
inline constexpr uint32_t DSBFREQUENCY_MIN = 100;
inline constexpr uint32_t DSBFREQUENCY_MAX = 200000;

// Cooperative levels.
inline constexpr uint32_t DSSCL_NORMAL = 1;
inline constexpr uint32_t DSSCL_PRIORITY = 2;
inline constexpr uint32_t DSSCL_EXCLUSIVE = 3;
inline constexpr uint32_t DSSCL_WRITEPRIMARY = 4;

// What a buffer is made with. The primary buffer has no size and no
// format; every other buffer has both.
struct DSBUFFERDESC {
    uint32_t dwSize = sizeof(DSBUFFERDESC);
    uint32_t dwFlags = 0;
    uint32_t dwBufferBytes = 0;
    uint32_t dwReserved = 0;
    const WAVEFORMATEX* lpwfxFormat = nullptr;
};

class ISoundBuffer : public IUnknown {
public:
    // Hands out `bytes` from `offset`: the first part up to the ring's end,
    // the second (null, 0 when none) from the ring's start.
    virtual HRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                         uint32_t* bytes2) = 0;
    // Takes the locked parts' bytes into the ring.
    virtual HRESULT Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) = 0;
    // Starts playing from the play cursor; DSBPLAY_LOOPING wraps at the end.
    virtual HRESULT Play(uint32_t flags) = 0;
    virtual HRESULT Stop() = 0;
    // The play cursor and the write cursor (where it is safe to write from),
    // each a byte offset in the ring; either pointer may be null.
    virtual HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    virtual HRESULT SetCurrentPosition(uint32_t offset) = 0;
    virtual HRESULT SetVolume(int32_t attenuation) = 0;
    virtual HRESULT SetPan(int32_t pan) = 0;
    // Samples per second it plays at (the format's rate until set).
    virtual HRESULT SetFrequency(uint32_t rate) = 0;
    virtual HRESULT GetStatus(uint32_t* status) = 0;
    // Gives a lost buffer its memory back (the content is not restored).
    virtual HRESULT Restore() = 0;
    // The primary buffer only: the output format.
    virtual HRESULT SetFormat(const WAVEFORMATEX& format) = 0;

protected:
    ~ISoundBuffer() override = default;
};

class ISoundDevice : public IUnknown {
public:
    // The window the device plays for and how it shares the output.
    virtual HRESULT SetCooperativeLevel(platform::Owner window, uint32_t level) = 0;
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC& desc, ISoundBuffer** out) = 0;
    // Runs `task` every `period_us` microseconds on the output's own clock
    // (see platform::AudioDevice::RunOnClock); an empty task stops it. False
    // when the output has no such clock and the caller must keep time.
    virtual bool RunOnClock(uint32_t period_us, std::function<void()> task) = 0;
    // Runs `task` on the thread that pulls the mix, before each mix and
    // outside the mixer's own lock, so that what it makes ready is heard
    // from the first sample of that mix on; an empty task stops it. False
    // when the device has no such moment.
    virtual bool RunBeforeEachMix(std::function<void()> task) {
        (void)task;
        return false;
    }

protected:
    ~ISoundDevice() override = default;
};

}  // namespace nesu
