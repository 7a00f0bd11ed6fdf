// CStreamControl_Ogg: decodes an Ogg Vorbis stream to 16-bit PCM through
// vorbisfile, reading its bytes from an IStreamReader.
//
// Decode fills every byte of the area it is given. A stream that ends
// inside the area is padded with silence and marked SCF_ENDED; a looping
// one goes on from its start instead, as often as the area needs, so a
// loop of any length plays without a gap and in phase. A looping stream
// that ends exactly at the end of an area is marked SCF_ENDED and restarts
// in the next call.
#pragma once

#include <cstdint>

#include "sound/stream/stream_control.h"

namespace nesu {

struct OggSource;

class CStreamControl_Ogg : public CStreamControl {
public:
    // Takes over the creator's reference on the reader.
    explicit CStreamControl_Ogg(IStreamReader* reader);

    // Opens the reader's stream and reads the headers: 1, or 0 when the
    // stream is missing, is no Ogg Vorbis stream or has no known length.
    int Open(std::u16string_view name) override;
    int Probe() override { return 1; }
    int Rewind(STREAMCHANNEL* channel) override;
    void Decode(STREAMCHANNEL* channel, void* area, uint32_t bytes) override;
    uint32_t GetDataSize() override { return m_nDataSize; }
    int SetupChannel(STREAMCHANNEL* channel) override;
    // Closes the decoder and the reader.
    virtual void Close();

    // The most ov_read errors in a row that one read sits through before it
    // takes the data as ended.
    static constexpr int kMaxReadErrors = 16;

protected:
    ~CStreamControl_Ogg() override;

private:
    // Reads up to `bytes` of PCM; the bytes read.
    uint32_t ReadPcm(void* destination, uint32_t bytes);

    uint32_t m_nDataSize = 0;
    OggSource* m_pSource;  // the decoder's state, with a pointer back here
};

// A new controller over the reader (taken over), or null.
IStreamControl* CreateOggStreamControl(IStreamReader* reader);

}  // namespace nesu
