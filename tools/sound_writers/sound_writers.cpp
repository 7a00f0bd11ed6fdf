/*
 * Builds sound files in memory, either encoding samples to Ogg Vorbis or wrapping them in a wave
 * header. In EncodeVorbis, PCM enters libvorbis in chunks, comes out as packets, gathers in an Ogg
 * stream and leaves it as pages. WriteWave appends its fields strictly in file order, so the sizes
 * are computed before any sample is written.
 */
#include "tools/sound_writers/sound_writers.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>

namespace nesu::sounds {

namespace {

// The page points into libogg's own buffers, which later calls on the stream may reuse, so both
// parts are copied at once.
void AppendPage(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

// Low byte first, and bits above 16 are dropped: 0x1234 appends 34 12.
void Put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

Bytes EncodeVorbis(const std::vector<float>& samples, int channels, int rate, float quality, int serial) {
    Bytes out;
    if (channels < 1) return out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing forces out a partly filled page, so audio begins on a fresh page as Vorbis in Ogg
    // requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) AppendPage(out, page);

    // Analysis gets no packet of its own because the bitrate layer hands the packets out.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) AppendPage(out, page);
            }
        }
    };
    // A trailing partial frame is dropped: 5 stereo samples make 2 frames.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    for (size_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min<size_t>(1024, frames - done));
        float** buffer = vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = samples[(done + static_cast<size_t>(i)) * static_cast<size_t>(channels) +
                                       static_cast<size_t>(c)];
        vorbis_analysis_wrote(&vd, n);
        drain();
        done += static_cast<size_t>(n);
    }
    // Zero marks the end of input, which lets the last drain bring out the remaining blocks.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page)) AppendPage(out, page);

    // Released in reverse order of setup, since the encoder state refers to vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

Bytes WriteWave(const std::vector<int16_t>& samples, int channels, int rate) {
    Bytes out;
    const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
    const auto block = static_cast<uint32_t>(channels * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // Counts all after the first 8 bytes: 100 stereo frames give 400 + 36 = 436.
    Put32(out, 36 + data_bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate) * block);
    Put16(out, block);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, data_bytes);
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}

}  // namespace nesu::sounds
