// The PCM format record of sound buffers and RIFF wave files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nesu {

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// As a RIFF "fmt " chunk stores it: 18 bytes, little-endian, no padding.
#pragma pack(push, 2)
struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "the format record as RIFF files store it");

// A zeroed record filled from the first `bytes` bytes of a stored "fmt "
// body (little-endian); fields beyond those bytes stay 0.
WAVEFORMATEX ReadWaveFormat(const void* body, size_t bytes);

// A PCM format with block align and bytes per second derived.
WAVEFORMATEX MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);

}  // namespace nesu
