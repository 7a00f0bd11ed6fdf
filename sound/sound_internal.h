// The sound manager's own functions, for the stream controllers, the wave
// slots and the tests. Everything here is called under the sound lock
// unless it says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "lib/archive/archive.h"
#include "sound/sound_device.h"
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

// One service pass over the four channels.
void ServiceStreamChannels();
// The channels' fill callback: the controller's Fill under the sound lock.
int StreamFillCallback(STREAMCHANNEL* channel, int final);
// What the service thread does every 10 ms: takes the lock, refills lost
// wave buffers and serves the channels.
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

}  // namespace nesu
