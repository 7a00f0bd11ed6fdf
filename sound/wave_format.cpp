/*
 * Builds format records, either from stored bytes or from channels, rate and bits.
 */
#include "sound/wave_format.h"

#include <cstring>

namespace nesu {

WAVEFORMATEX ReadWaveFormat(const void* body, size_t bytes) {
    // Copying into a zeroed array first lets the field reads below run past a short body and find
    // 0.
    uint8_t raw[sizeof(WAVEFORMATEX)] = {};
    std::memcpy(raw, body, bytes < sizeof raw ? bytes : sizeof raw);
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(raw[at] | raw[at + 1] << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | uint32_t{u16(at + 2)} << 16); };
    WAVEFORMATEX f;
    f.wFormatTag = u16(0);
    f.nChannels = u16(2);
    f.nSamplesPerSec = u32(4);
    f.nAvgBytesPerSec = u32(8);
    f.nBlockAlign = u16(12);
    f.wBitsPerSample = u16(14);
    f.cbSize = u16(16);
    return f;
}

WAVEFORMATEX MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    // Stereo 16-bit at 44100 gives 16 / 8 x 2 = 4 bytes a frame, and 176400 a second below.
    f.nBlockAlign = static_cast<uint16_t>(bits / 8 * channels);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    f.cbSize = 0;
    return f;
}

}  // namespace nesu
