#include "tests/support/ogg_sine.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace nesu::test {

namespace {

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

size_t MemRead(void* buffer, size_t size, size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(buffer, m->bytes->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}

int MemSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->at) : int64_t(m->bytes->size());
    int64_t to = base + offset;
    if (to < 0 || to > int64_t(m->bytes->size())) return -1;
    m->at = size_t(to);
    return 0;
}

long MemTell(void* source) { return long(static_cast<Memory*>(source)->at); }

}  // namespace

std::vector<uint8_t> EncodeOggSine(int rate, int channels, uint32_t frames, double hz, double amplitude,
                                   double noise) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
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
    ogg_stream_init(&os, 20090401);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) AppendPage(out, page);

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
    const double two_pi = 6.283185307179586;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> white(-noise, noise);
    for (uint32_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min<uint32_t>(1024, frames - done));
        float** buffer = vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; ++i) {
            const double t = double(done + uint32_t(i)) / rate;
            buffer[0][i] = float(amplitude * std::sin(two_pi * hz * t) + (noise > 0 ? white(rng) : 0.0));
            if (channels > 1)
                buffer[1][i] = float(amplitude * std::sin(two_pi * hz * 1.5 * t) + (noise > 0 ? white(rng) : 0.0));
        }
        vorbis_analysis_wrote(&vd, n);
        drain();
        done += uint32_t(n);
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page)) AppendPage(out, page);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<uint8_t> DecodeOggPcm(const std::vector<uint8_t>& ogg) {
    std::vector<uint8_t> pcm;
    Memory m{&ogg, 0};
    OggVorbis_File vf;
    ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, callbacks) != 0) return pcm;
    char buffer[4096];
    int bitstream = 0;
    for (;;) {
        long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &bitstream);
        if (n <= 0) break;
        pcm.insert(pcm.end(), buffer, buffer + n);
    }
    ov_clear(&vf);
    return pcm;
}

}  // namespace nesu::test
