// Stream controllers: what plays one stream on a channel.
//
// IStreamControl has two halves. CStreamControl does the channel side that
// is the same for every encoding: it makes the channel's buffer, queues the
// first four blocks, refills a block when the service pass asks, and
// silences and frees the channel at the end. A derived class decodes: it
// opens the bytes of its reader, reports the PCM format and size, and fills
// areas of the buffer (sound/stream/ogg_stream_control.h).
//
// A controller is used by one thread at a time: it is opened by the caller
// of PlayOgg before any channel knows it, and afterwards called under the
// sound lock, except for Decode and Rewind, which a decode job calls
// outside the lock while its channel waits for it (sound/sound_internal.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/combase/com_base.h"
#include "sound/stream/stream_reader.h"
#include "sound/stream_channel.h"
#include "sound/wave_format.h"

namespace nesu {

class IStreamControl : public IUnknown {
public:
    virtual int Open(std::u16string_view name) = 0;
    // Silences and frees the channel; 1.
    virtual int Stop(STREAMCHANNEL* channel) = 0;
    // Makes the buffer and locks its first four blocks for their decoding:
    // 1, and the buffer plays once they are decoded; 0 when the buffer
    // exists but could not be locked; -1 when no buffer could be made.
    virtual int Play(STREAMCHANNEL* channel, int ratio, int32_t attenuation, int32_t pan, int loop) = 0;
    virtual int Probe() = 0;
    // Back to the stream's start; 1.
    virtual int Rewind(STREAMCHANNEL* channel) = 0;
    // Fills `bytes` at `area` with the stream's next bytes.
    virtual void Decode(STREAMCHANNEL* channel, void* area, uint32_t bytes) = 0;
    virtual const WAVEFORMATEX* GetFormat() = 0;
    // PCM bytes of the whole stream.
    virtual uint32_t GetDataSize() = 0;
    // The reader (no reference added).
    virtual IStreamReader* GetReader() = 0;
    // One refill of a block (final 0: silence after the end, else the block
    // locked for its decoding), or the end of the stream (final 1): 1 or 0.
    virtual int Fill(STREAMCHANNEL* channel, int final) = 0;
    // Sets the channel's counters and its block arithmetic; 1.
    virtual int SetupChannel(STREAMCHANNEL* channel) = 0;
    // Locks the first four blocks for their decoding: 1, or 0.
    virtual int Prefill(STREAMCHANNEL* channel) = 0;

protected:
    ~IStreamControl() override = default;
};

class CStreamControl : public CComImpl<IStreamControl> {
public:
    // Takes over the creator's reference on the reader.
    explicit CStreamControl(IStreamReader* reader) : m_pReader(reader) {}

    // Answers no interface at all.
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    int Stop(STREAMCHANNEL* channel) override;
    int Play(STREAMCHANNEL* channel, int ratio, int32_t attenuation, int32_t pan, int loop) override;
    int Rewind(STREAMCHANNEL*) override { return 1; }
    const WAVEFORMATEX* GetFormat() override { return &m_Format; }
    IStreamReader* GetReader() override { return m_pReader; }
    int Fill(STREAMCHANNEL* channel, int final) override;
    int Prefill(STREAMCHANNEL* channel) override;
    // Once the first `bytes` are decoded into the buffer: the counters of a
    // started stream, and the buffer plays from its start.
    void FinishPrefill(STREAMCHANNEL* channel, uint32_t bytes);

protected:
    ~CStreamControl() override;

    // Bytes of silence for a format: 0x80 for 8 bits, else 0.
    static uint8_t SilenceByte(const WAVEFORMATEX& format) { return format.wBitsPerSample == 8 ? 0x80 : 0; }

    WAVEFORMATEX m_Format{};  // all zero until Open
    IStreamReader* m_pReader;
};

}  // namespace nesu
