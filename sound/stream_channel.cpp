/*
 * Works out how large a stream's ring buffer is and how its format changes with the playback
 * ratio; results past 32 bits are turned into 0 or capped.
 */
#include "sound/stream_channel.h"

#include <algorithm>

namespace nesu {

StreamBlocks ComputeStreamBlocks(uint32_t source_rate, uint32_t block_align, int seconds) {
    const uint64_t s = static_cast<uint64_t>(std::clamp(seconds, 0, kMaxStreamSeconds));
    uint64_t block = (uint64_t{source_rate} * block_align * s) >> 3;
    // 44100 x 4 x 1 >> 3 is 22050, which is raised to 22052; the first test also keeps an align of
    // 0 out of the modulo.
    if (block_align > 1 && block % block_align != 0) block += block_align - block % block_align;
    const uint64_t buffer = block * kBlocksPerStreamBuffer;
    if (buffer > UINT32_MAX) return {};
    return {static_cast<uint32_t>(block), static_cast<uint32_t>(buffer)};
}

WAVEFORMATEX ScaleFormatRate(const WAVEFORMATEX& format, int ratio) {
    auto scale = [&](uint32_t v) {
        const uint64_t r = (uint64_t{v} * static_cast<uint32_t>(ratio)) >> 12;
        return r > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(r);
    };
    WAVEFORMATEX f = format;
    f.nSamplesPerSec = scale(format.nSamplesPerSec);
    f.nAvgBytesPerSec = scale(format.nAvgBytesPerSec);
    return f;
}

}  // namespace nesu
