#include "sound/stream/ogg_stream_control.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "sound/sound_manager.h"
#include "sound/stream/vorbis_setup.h"

namespace nesu {

// What vorbisfile is handed as its data source: the decoder and the way
// back to the controller, whose reader the callbacks read.
struct OggSource {
    OggVorbis_File file;
    CStreamControl_Ogg* owner;
};

namespace {

size_t OggReadCallback(void* buffer, size_t size, size_t count, void* source) {
    // Guards the division below.
    if (size == 0) return 0;
    IStreamReader* reader = static_cast<OggSource*>(source)->owner->GetReader();
    size_t want = size * count;
    if (want > UINT32_MAX) want = UINT32_MAX;
    return reader->Read(buffer, static_cast<uint32_t>(want)) / size;
}

int OggSeekCallback(void* source, ogg_int64_t offset, int whence) {
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    IStreamReader* reader = static_cast<OggSource*>(source)->owner->GetReader();
    int origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : 2;
    return reader->Seek(offset, origin) < 0 ? -1 : 0;
}

long OggTellCallback(void* source) {
    return static_cast<long>(static_cast<OggSource*>(source)->owner->GetReader()->Tell());
}

// ov_clear calls this, but the controller closes the reader itself, so nothing happens here.
int OggCloseCallback(void*) { return 0; }

// The most bytes of one logical stream's headers that are looked at; a
// stream with longer headers is refused.
constexpr int64_t kMaxHeaderBytes = int64_t{16} << 20;

// Whether the first three packets of the logical stream `serial` in `bytes`
// (its header pages, as the library found them) are there and have a setup
// the library can decode with (see vorbis_setup.h).
bool SetupDecodable(const std::vector<uint8_t>& bytes, long serial) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(serial));
    bool decodable = true;
    int packets = 0;
    char* room = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    if (room != nullptr) {
        std::memcpy(room, bytes.data(), bytes.size());
        ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
        ogg_page page;
        int got_page = 0;
        while (packets < 3 && (got_page = ogg_sync_pageout(&sync, &page)) != 0) {
            // (-1: bytes that are no page were skipped, as the library skips them.)
            if (got_page < 0 || ogg_page_serialno(&page) != static_cast<int>(serial)) continue;
            ogg_stream_pagein(&stream, &page);
            ogg_packet packet;
            int got = 0;
            while (packets < 3 && (got = ogg_stream_packetout(&stream, &packet)) != 0) {
                if (got < 0) continue;  // a hole: the library refuses the headers itself
                ++packets;
                if (!VorbisSetupDecodable(packet.packet, static_cast<size_t>(packet.bytes))) decodable = false;
            }
        }
    }
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return decodable && packets == 3;
}

// Reads the headers of every logical stream the library found (a seekable
// stream: where each begins and where its audio begins) and looks at their
// setup; the reader is put back where it stood.
bool HeadersDecodable(OggVorbis_File& file, IStreamReader* reader) {
    if (file.offsets == nullptr || file.dataoffsets == nullptr || file.serialnos == nullptr) return false;
    const int64_t resume = reader->Tell();
    bool decodable = true;
    for (int link = 0; link < file.links && decodable; ++link) {
        const int64_t begin = file.offsets[link];
        const int64_t bytes = file.dataoffsets[link] - begin;
        if (bytes <= 0 || bytes > kMaxHeaderBytes || reader->Seek(begin, 0) != begin) {
            decodable = false;
            break;
        }
        std::vector<uint8_t> headers(static_cast<size_t>(bytes));
        headers.resize(reader->Read(headers.data(), static_cast<uint32_t>(headers.size())));
        decodable = SetupDecodable(headers, file.serialnos[link]);
    }
    if (resume >= 0) reader->Seek(resume, 0);
    return decodable;
}

}  // namespace

IStreamControl* CreateOggStreamControl(IStreamReader* reader) {
    return new (std::nothrow) CStreamControl_Ogg(reader);
}

// The value-initialised OggSource leaves the decoder zeroed, so ov_clear is harmless even when no
// stream was ever opened.
CStreamControl_Ogg::CStreamControl_Ogg(IStreamReader* reader)
    : CStreamControl(reader), m_pSource(new OggSource{}) {
    m_pSource->owner = this;
}

// The reader is closed but not released here; the base destructor, which runs afterwards, drops
// the reference.
CStreamControl_Ogg::~CStreamControl_Ogg() {
    ov_clear(&m_pSource->file);
    if (m_pReader) m_pReader->Close();
    delete m_pSource;
}

int CStreamControl_Ogg::Open(std::u16string_view name) {
    if (!m_pReader || !m_pReader->Open(name)) return 0;
    ov_clear(&m_pSource->file);
    ov_callbacks callbacks{OggReadCallback, OggSeekCallback, OggCloseCallback, OggTellCallback};
    if (ov_open_callbacks(m_pSource, &m_pSource->file, nullptr, 0, callbacks) != 0) {
        Close();
        return 0;
    }
    const vorbis_info* info = ov_info(&m_pSource->file, -1);
    const ogg_int64_t samples = ov_pcm_total(&m_pSource->file, -1);
    if (!info || info->channels <= 0 || info->channels > 0xFFFF / 2 || info->rate <= 0 ||
        static_cast<unsigned long>(info->rate) > UINT32_MAX ||
        samples < 0 || !HeadersDecodable(m_pSource->file, m_pReader)) {
        // No format, no length, or a setup the library cannot decode with:
        // not a stream that can be played.
        Close();
        return 0;
    }
    m_Format = MakePcmFormat(static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate), 16);
    m_nDataSize = static_cast<uint32_t>(static_cast<uint64_t>(samples) * m_Format.nBlockAlign);
    return 1;
}

void CStreamControl_Ogg::Close() {
    ov_clear(&m_pSource->file);
    if (m_pReader) m_pReader->Close();
}

int CStreamControl_Ogg::SetupChannel(STREAMCHANNEL* channel) {
    channel->flags = 0;
    channel->total = channel->left = GetDataSize();
    // Takes the stream's own rate, not the scaled one in channel->format, so the play ratio does
    // not change the block sizes.
    StreamBlocks b = ComputeStreamBlocks(GetFormat()->nSamplesPerSec, channel->format.nBlockAlign, g_StreamSize);
    channel->block = b.block;
    channel->bufferSize = b.bufferSize;
    return 1;
}

int CStreamControl_Ogg::Rewind(STREAMCHANNEL* channel) {
    CStreamControl::Rewind(channel);
    ov_pcm_seek(&m_pSource->file, 0);
    return 1;
}

// ov_read may return less than asked, so this loops until the area is full. Only errors in a row
// count: the 17th gives up, and one good read resets the count.
uint32_t CStreamControl_Ogg::ReadPcm(void* destination, uint32_t bytes) {
    auto* out = static_cast<char*>(destination);
    uint32_t done = 0;
    int errors = 0;
    while (done < bytes) {
        const uint32_t want = bytes - done;
        int bitstream = 0;
        long n = ov_read(&m_pSource->file, out + done, want > INT_MAX ? INT_MAX : static_cast<int>(want), 0, 2, 1,
                         &bitstream);
        if (n > 0) {
            done += static_cast<uint32_t>(n);
            errors = 0;
        } else if (n == 0 || ++errors > kMaxReadErrors) {
            break;  // the end of the data, or a fault that does not clear
        }
    }
    return done;
}

void CStreamControl_Ogg::Decode(STREAMCHANNEL* channel, void* area, uint32_t bytes) {
    auto* out = static_cast<uint8_t*>(area);
    const uint8_t silence = SilenceByte(channel->format);
    const bool loop = (channel->flags & SCF_LOOP) != 0;
    if (channel->flags & SCF_ENDED) {
        if (!loop) return;  // the caller writes silence itself
        // left is 0 after an ended pass and must be refilled, or the loop below would end the
        // stream again at once.
        channel->left = channel->total;
        channel->flags &= ~SCF_ENDED;
        Rewind(channel);
    }
    uint32_t at = 0;
    while (at < bytes) {
        const uint32_t want = channel->left < bytes - at ? channel->left : bytes - at;
        if (want > 0) {
            const uint32_t got = ReadPcm(out + at, want);
            // Counting the missing bytes keeps at and left moving, so a damaged stream still
            // reaches its end instead of spinning here.
            if (got < want) std::memset(out + at + got, silence, want - got);  // still counted as played
            at += want;
            channel->left -= want;
        }
        if (channel->left > 0) continue;
        // The pass ends here.
        if (!loop || channel->total == 0 || at == bytes) {
            std::memset(out + at, silence, bytes - at);
            channel->flags |= SCF_ENDED;
            return;
        }
        Rewind(channel);
        channel->left = channel->total;
    }
}

}  // namespace nesu
