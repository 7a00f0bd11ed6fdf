// The 128 wave slots: RIFF wave files kept in memory, each with a static
// buffer made from it. The game loads its system sounds into slots 0 and 1;
// the service pass refills a buffer the device reports lost. The slot table
// is guarded by the sound lock.
#pragma once

#include <cstdint>
#include <memory>

#include "sound/sound_device.h"
#include "sound/wave_format.h"

namespace nesu {

inline constexpr int kWaveSlotCount = 128;

struct WAVESLOT {
    std::unique_ptr<uint8_t[]> riff;  // the file's copy; null when empty
    uint32_t size = 0;                // bytes of the copy
    ISoundBuffer* buffer = nullptr;   // null when none could be made
};

// The slot keeps a copy of the file and a buffer made from it (slots
// outside 0..127 are ignored). Takes the sound lock.
void LoadWave(int slot, const void* riff, uint32_t size);
// Every slot empty, its copy freed and its buffer released.
void ClearWaveSlots();
// Refills every slot buffer the device reports lost.
void RestoreLostWaves();
// Slot n (0..127), for looking at it.
const WAVESLOT& GetWaveSlot(int slot);

// Finds the "fmt " and "data" chunks of the `bytes` bytes at riff: the
// format copied into *format (fields the chunk lacks are 0), the data's
// body and size. Any output may be null. 1, or 0 after "Could not parse
// wave resource!" on the debug output (not a RIFF wave, a chunk missing, a
// "fmt " under 14 bytes, or a chunk that the file's bytes do not hold).
int ParseWave(const void* riff, uint32_t bytes, WAVEFORMATEX* format, const void** data, uint32_t* dataSize);
// A static buffer holding the file's data, or null.
ISoundBuffer* CreateWaveBuffer(ISoundDevice* device, const void* riff, uint32_t bytes);
// Copies bytes of PCM into the buffer from its start: 1, or 0 after "Could
// not fill sound buffer!" on the debug output.
int FillWaveBuffer(ISoundBuffer* buffer, const void* pcm, uint32_t bytes);

}  // namespace nesu
