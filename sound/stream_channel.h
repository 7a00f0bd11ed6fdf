// One of the four stream channels and the block arithmetic of its ring.
//
// A channel plays one stream through a looping buffer of 8 blocks. Four
// blocks are decoded before it starts; each time the play cursor enters a
// new block, one more block is written at the write position, so the data
// runs three to four blocks ahead of the cursor. The decoding itself runs
// outside the sound lock, into parts of the buffer locked for it under the
// lock (sound/sound_internal.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/sound_device.h"
#include "sound/wave_format.h"

namespace nesu {

class IStreamControl;

inline constexpr uint32_t SCF_PLAYING = 1;  // the buffer exists
inline constexpr uint32_t SCF_ENDED = 2;    // the decoder delivered the last byte
inline constexpr uint32_t SCF_LOOP = 4;     // the stream restarts at its end
inline constexpr uint32_t SCF_STOP = 8;     // stop request for the next service pass

inline constexpr int kStreamChannelCount = 4;
inline constexpr uint32_t kBlocksPerStreamBuffer = 8;
inline constexpr uint32_t kPrefillBlocks = 4;

struct STREAMCHANNEL {
    uint32_t total = 0;      // PCM bytes of the whole stream
    uint32_t left = 0;       // bytes the decoder has still to deliver in this pass
    uint32_t writePos = 0;   // offset in the buffer where the next block goes
    uint32_t blockEnd = 0;   // offset of the last byte of the block that plays
    uint64_t played = 0;     // bytes of whole blocks the cursor has left behind
    uint32_t block = 0;      // bytes of one block
    uint32_t bufferSize = 0; // bytes of the buffer: 8 blocks
    uint32_t flags = 0;      // SCF_*
    WAVEFORMATEX format{};   // the buffer's format (rate scaled by the ratio)
    ISoundBuffer* buffer = nullptr;  // null: the channel is free
    int (*fill)(STREAMCHANNEL* channel, int final) = nullptr;
    IStreamControl* controller = nullptr;  // one reference, held by the channel
    std::atomic<int32_t> id{-1};           // read without the sound lock
    // A part of the buffer is being decoded outside the sound lock
    // (StreamDecodeJob); the service passes leave the channel alone until
    // the decoded bytes are in. Every job takes a new ticket, and releasing
    // the channel takes one too, so a job that finds another ticket is
    // known to be stale.
    bool decodePending = false;
    uint32_t decodeTicket = 0;
};

// The longest stream buffer, in seconds, that the block arithmetic uses.
inline constexpr int kMaxStreamSeconds = 60;

struct StreamBlocks {
    uint32_t block = 0;
    uint32_t bufferSize = 0;
};

// block = source rate x block align x seconds / 8, raised to a whole number
// of frames; buffer = 8 blocks. Seconds are taken as 0 to kMaxStreamSeconds
// (0 gives a buffer of 0 bytes, which no device makes); a buffer that
// would not fit 32 bits is 0 as well.
StreamBlocks ComputeStreamBlocks(uint32_t source_rate, uint32_t block_align, int seconds);

// The format with its rate and bytes per second scaled by a ratio in
// units of 1/4096 (64-bit products; a result past 32 bits is the largest
// 32-bit value, which no device takes).
WAVEFORMATEX ScaleFormatRate(const WAVEFORMATEX& format, int ratio);

}  // namespace nesu
