// The sound manager's own functions, for the stream controllers, the wave
// slots and the tests. Everything here is called under the sound lock
// unless it says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "sound/sound_device.h"
#include "sound/stream/stream_control.h"
#include "sound/stream_channel.h"

namespace nesu {

// The record of channel 0..3; null for any other number.
STREAMCHANNEL* GetStreamChannel(int channel);
// The first channel without a buffer, or -1.
int FindFreeStreamChannel();

// Opens the stream, makes its controller and starts it (PlayOgg's body).
int StartOggStream(IArchive* archive, std::u16string_view name, int channel, int loop, int ratio,
                   int32_t attenuation, int32_t pan);
// Binds a controller to a channel and plays it: the stream id, or -1. On
// success the channel holds the caller's reference; on failure it stays
// with the caller.
int StartStream(int channel, IStreamControl* controller, int ratio, int32_t attenuation, int32_t pan, int loop);

// Stops and releases the buffer and the controller; the channel is free.
void ReleaseStreamChannel(STREAMCHANNEL* channel);
// Silences the first four blocks, then ReleaseStreamChannel.
void ClearAndReleaseStreamChannel(STREAMCHANNEL* channel);
// Every channel free, without releasing anything.
void ClearStreamChannels();

// A looping stream buffer; null after the "DirectSound" box, which is shown
// once the sound lock is released.
ISoundBuffer* CreateStreamBuffer(const WAVEFORMATEX& format, uint32_t bytes);
// 0, 1, 2, ... 0x7FFFFFFF, 0, ...: never -1.
int32_t NextStreamId();
void SetNextStreamId(int32_t id);

// A decode of a stream into parts of its channel's buffer, done outside the
// sound lock. Under the lock the parts are locked and the job made (the
// channel is then left alone by the passes); without the lock the
// controller decodes into them with a copy of the channel's decode state;
// under the lock again the parts are unlocked and the state put back, and a
// prefill starts the buffer playing. A job whose channel was released or
// taken by another stream meanwhile only unlocks its parts.
struct StreamDecodeJob {
    int channel = -1;
    uint32_t ticket = 0;
    bool prefill = false;
    ComPtr<ISoundBuffer> buffer;
    ComPtr<CStreamControl> controller;
    void* part1 = nullptr;
    uint32_t bytes1 = 0;
    void* part2 = nullptr;
    uint32_t bytes2 = 0;
    // What Decode reads and changes of the channel.
    uint32_t total = 0;
    uint32_t left = 0;
    uint32_t flags = 0;
    WAVEFORMATEX format{};
};

// Makes the job for the locked parts of the channel and marks the channel
// busy; the job waits with the others of the running call.
void QueueStreamDecode(CStreamControl* controller, STREAMCHANNEL* channel, bool prefill, void* part1,
                       uint32_t bytes1, void* part2, uint32_t bytes2);
// Takes the jobs queued so far (under the lock).
std::vector<StreamDecodeJob> TakeStreamDecodes();
// Decodes each job, then finishes it under the lock. Called without the
// sound lock held.
void RunStreamDecodes(std::vector<StreamDecodeJob>& jobs);

// One service pass over the four channels, under the lock; the decodes it
// asks for are queued (TakeStreamDecodes).
void ServiceStreamChannels();
// The channels' fill callback: the controller's Fill under the sound lock.
int StreamFillCallback(STREAMCHANNEL* channel, int final);
// What the service thread does every 10 ms: under the lock it refills lost
// wave buffers and serves the channels, then it decodes the blocks the
// channels asked for outside the lock.
void RunSoundServicePass();

// The device while sound is on, else null.
ISoundDevice* GetSoundDevice();

// Makes the device at InitSound (by default the mixer over the current
// platform's output). Returns the previous factory; an empty one restores
// the default.
using SoundDeviceFactory = std::function<HRESULT(int rate, ISoundDevice** out)>;
SoundDeviceFactory SetSoundDeviceFactory(SoundDeviceFactory factory);

// Whether any thread holds the sound lock now (no lock taken).
bool IsSoundLockHeld();

// Called with the length in seconds of every outermost hold of the sound
// lock, on the thread that held it, after it let go (benchmarks). Set it
// while sound is off; an empty one stops the calls.
using SoundLockObserver = std::function<void(double seconds)>;
void SetSoundLockObserver(SoundLockObserver observer);

}  // namespace nesu
