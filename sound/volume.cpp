/*
 * Turns volumes into attenuations through one curve: 128 gives 1000 x log10(128 / 255), about
 * -299.3, cut to -299.
 */
#include "sound/volume.h"

#include <cmath>

namespace nesu {

int32_t AttenuationFromVolume(int volume) {
    if (volume <= 0) return -10000;
    if (volume >= 255) return 0;
    return static_cast<int32_t>(1000.0 * std::log10(volume / 255.0));
}

int32_t VolumeToAttenuation(int volume) { return AttenuationFromVolume(volume); }

}  // namespace nesu
