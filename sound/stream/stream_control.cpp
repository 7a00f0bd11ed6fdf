/*
 * Runs the channel side of a stream, whatever its encoding. Play prepares the channel and its
 * buffer, then Prefill locks the opening blocks and queues their decoding; playback begins only in
 * FinishPrefill. From then on Fill moves the write position round the ring buffer one block at a
 * time, queueing a decode or writing silence. The channel's flags carry the state between these
 * steps and the derived class's Decode.
 */
#include "sound/stream/stream_control.h"

#include <cstring>

#include "lib/debug.h"
#include "lib/report_sites.h"
#include "sound/sound_internal.h"

namespace nesu {

CStreamControl::~CStreamControl() {
    if (m_pReader) m_pReader->Release();
}

HRESULT CStreamControl::QueryInterface(const GUID&, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return E_NOINTERFACE;
}

int CStreamControl::Play(STREAMCHANNEL* channel, int ratio, int32_t attenuation, int32_t pan, int loop) {
    channel->writePos = 0;
    channel->played = 0;
    // The order matters: SetupChannel derives the block sizes from the scaled format, and the Ogg
    // version zeroes the flags, so the playing and loop marks must follow it.
    channel->format = ScaleFormatRate(*GetFormat(), ratio);
    SetupChannel(channel);
    channel->buffer = CreateStreamBuffer(channel->format, channel->bufferSize);
    if (!channel->buffer) return -1;
    channel->flags |= SCF_PLAYING;
    if (loop) channel->flags |= SCF_LOOP;
    // A failed lock leaves the buffer on the channel, but no new id is assigned.
    if (!Prefill(channel)) return 0;
    channel->id.store(NextStreamId());
    ISoundBuffer* b = channel->buffer;
    b->SetPan(pan);
    b->SetVolume(attenuation);
    // The buffer starts playing once its first four blocks are decoded
    // (FinishPrefill).
    return 1;
}

int CStreamControl::Prefill(STREAMCHANNEL* channel) {
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    const uint32_t bytes = channel->block * kPrefillBlocks;
    if (channel->buffer->Lock(0, bytes, &part1, &bytes1, &part2, &bytes2) != DS_OK) return 0;
    NESU_ASSERT_SITE(part2 == nullptr, u"lpWrite2 == NULL", sites::kStreamLockSecondPart);
    NESU_ASSERT_SITE(bytes2 == 0, u"dwLen2 == 0", sites::kStreamLockSecondSize);
    // The area is not unlocked here, since the queued job still has to write into it.
    QueueStreamDecode(this, channel, true, part1, bytes1, part2, bytes2);
    return 1;
}

void CStreamControl::FinishPrefill(STREAMCHANNEL* channel, uint32_t bytes) {
    // The modulo wraps to 0 when the prefill covers the whole buffer. blockEnd is the last byte of
    // the first block, 4095 for a block of 4096.
    channel->writePos = bytes % channel->bufferSize;
    channel->blockEnd = channel->block - 1;
    channel->played = 0;
    channel->buffer->SetCurrentPosition(0);
    channel->buffer->Play(DSBPLAY_LOOPING);
}

int CStreamControl::Fill(STREAMCHANNEL* channel, int final) {
    // True only for an ended stream that does not loop; a looping one marked SCF_ENDED is
    // restarted by its next Decode.
    const bool ended_once = (channel->flags & (SCF_ENDED | SCF_LOOP)) == SCF_ENDED;
    if ((channel->flags & SCF_STOP) || (final && ended_once)) {
        channel->buffer->Stop();
        ClearAndReleaseStreamChannel(channel);
        return 1;
    }
    if (final) return 1;
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    // On failure writePos stays put, so the next call tries the same block again.
    if (channel->buffer->Lock(channel->writePos, channel->block, &part1, &bytes1, &part2, &bytes2) != DS_OK)
        return 0;
    // Decode writes nothing for such a stream, so old sound would repeat without this silence.
    if (ended_once) {
        const uint8_t silence = SilenceByte(channel->format);
        std::memset(part1, silence, bytes1);
        if (part2) std::memset(part2, silence, bytes2);
        channel->buffer->Unlock(part1, bytes1, part2, bytes2);
    } else {
        QueueStreamDecode(this, channel, false, part1, bytes1, part2, bytes2);
    }
    // Advances when the block is queued, not when it is decoded: with 8 blocks of 4096, 28672 goes
    // to 0.
    channel->writePos = (channel->writePos + channel->block) % channel->bufferSize;
    return 1;
}

int CStreamControl::Stop(STREAMCHANNEL* channel) {
    ClearAndReleaseStreamChannel(channel);
    return 1;
}

}  // namespace nesu
