// The sound manager: four stream channels (0 music, 1 and 2 effects, 3
// voice) that play Ogg Vorbis files or archive members, the wave slots of
// the system sounds (sound/wave_slots.h), and a service pass every 10 ms
// that keeps each channel's buffer filled ahead of its play cursor and
// frees the channels whose streams ended or were stopped.
//
//   SOUNDINITPARAM p{1, 44100, 2, 16, DSSCL_PRIORITY, 0, 0};
//   g_StreamSize = settings.streamSize;                  // before InitSound
//   if (InitSound(platform::Owner::kMainWindow, &p) != 0) return;   // a box was shown
//   int id = PlayOgg(sound_archive, u"voice/a001.ogg", 3, 0, 4096, 0, 0);
//   ... while (IsStreamPlaying(id)) WaitFrame(); ...
//   StopStreamChannel(0);                                // before shutting down
//   ShutdownSound();
//
// All functions are for the main thread. The state is shared with the
// service pass under the sound lock, a re-entrant lock; the pass runs on a
// thread of its own, or on the output's clock where the output has one
// (headless), so a voice then ends at the same frame in every run.
// Volumes are attenuations in hundredths of a decibel (sound/volume.h turns
// 0..255 volumes into them); rate ratios are in units of 1/4096.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/archive/archive.h"
#include "platform/dialog.h"

namespace nesu {

// The set-up record, seven 32-bit fields.
struct SOUNDINITPARAM {
    uint32_t enable = 0;             // 0: run without sound
    uint32_t sampleRate = 44100;     // Hz of the output
    uint32_t channels = 2;           // low 16 bits used
    uint32_t bitsPerSample = 16;     // low 16 bits used
    uint32_t cooperativeLevel = 2;   // DSSCL_PRIORITY
    uint32_t highPriority = 0;       // non-zero: the service thread asks for the highest priority
    uint32_t useDirectMusic = 0;     // non-zero: also start the music holder (sound/dx_music.h)
};
static_assert(sizeof(SOUNDINITPARAM) == 28);

// Length of a stream buffer in seconds (4 until the start-up sets it from
// the settings). Values above kMaxStreamSeconds count as that many; 0 makes
// every stream start fail with the buffer box.
extern int g_StreamSize;

// Puts the sound manager's globals back as the program starts: g_StreamSize
// 4, and stream ids counted from 0 again. For a shut-down sound manager.
void ResetSoundManager();

// 0, or the HRESULT of the set-up step that failed (after its box). With
// sound disabled or no audio output, sound stays off and the result is 0.
int32_t InitSound(platform::Owner window, const SOUNDINITPARAM* param);
void ShutdownSound();
bool IsSoundEnabled();
void SetMasterVolume(int32_t attenuation);

// Starts a stream from an archive member (archive given) or a file (null):
// channel 0..3, or -1 for the lowest free one. The stream's id, or -1 when
// sound is off, the channel is busy or out of range, the stream cannot be
// opened or its buffer cannot be made. The stream's first blocks are
// decoded where the service pass runs (its thread, or on the output's clock
// before the next mix), not in this call, which only reads its headers.
int PlayOgg(IArchive* archive, std::u16string_view name, int channel, int loop, int ratio, int32_t attenuation,
            int32_t pan);
// Stop a stream, or the stream on a channel, and free its channel at once.
// -1 and ids that no channel holds do nothing.
void StopStream(int id);
void StopStreamChannel(int channel);
// 1 while a channel plays the id, else 0.
int IsStreamPlaying(int id);
int GetStreamState(int id);
// 1 when the volume was set, 0 when no channel plays the id.
int SetStreamVolume(int id, int32_t attenuation);
// The id on a channel; -1 for a free channel and for -1. Takes no lock.
int GetStreamId(int channel);

void LockSound();
void UnlockSound();

// Holds the sound lock for a scope.
class CriticalSectionLock {
public:
    CriticalSectionLock() { LockSound(); }
    ~CriticalSectionLock() { UnlockSound(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;
};

}  // namespace nesu
