// The volume curve: volumes of 0..255 to attenuations in hundredths of a
// decibel, treating the volume as a power ratio (half of 255 is about -3 dB).
#pragma once

#include <cstdint>

namespace nesu {

// 0 or less: -10000 (silence); 255 or more: 0; otherwise
// 1000 x log10(volume / 255), truncated toward zero.
int32_t AttenuationFromVolume(int volume);
// The game's name for the same curve.
int32_t VolumeToAttenuation(int volume);

}  // namespace nesu
