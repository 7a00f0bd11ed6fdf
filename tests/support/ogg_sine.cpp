/*
 * Makes Ogg Vorbis streams in memory and decodes them again. EncodeOggSine fills interleaved float
 * samples and hands them to sounds::EncodeVorbis; DecodeOggPcm wraps the bytes in a Memory cursor
 * and lets vorbisfile pull them through MemRead, MemSeek and MemTell. The cursor only borrows the
 * vector, which must stay unchanged until ov_clear.
 */
#include "tests/support/ogg_sine.h"

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "tools/sound_writers/sound_writers.h"

namespace nesu::test {

namespace {

struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

size_t MemRead(void* buffer, size_t size, size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    // The position never passes the end, as MemSeek refuses such targets, so the subtraction
    // cannot wrap; at the end n is 0, which vorbisfile takes as end of file.
    size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(buffer, m->bytes->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}

int MemSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->at) : int64_t(m->bytes->size());
    int64_t to = base + offset;
    // The end itself is a valid target: vorbisfile seeks there to learn the length.
    if (to < 0 || to > int64_t(m->bytes->size())) return -1;
    m->at = size_t(to);
    return 0;
}

long MemTell(void* source) { return long(static_cast<Memory*>(source)->at); }

}  // namespace

std::vector<uint8_t> EncodeOggSine(int rate, int channels, uint32_t frames, double hz, double amplitude,
                                   double noise) {
    const double two_pi = 6.283185307179586;
    // The fixed seed repeats the same noise for the same arguments.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> white(-noise, noise);
    std::vector<float> samples;
    samples.reserve(size_t(frames) * size_t(channels > 1 ? 2 : 1));
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        samples.push_back(float(amplitude * std::sin(two_pi * hz * t) + (noise > 0 ? white(rng) : 0.0)));
        if (channels > 1)
            samples.push_back(float(amplitude * std::sin(two_pi * hz * 1.5 * t) + (noise > 0 ? white(rng) : 0.0)));
    }
    return sounds::EncodeVorbis(samples, channels, rate, 0.4f, 20090401);
}

std::vector<uint8_t> DecodeOggPcm(const std::vector<uint8_t>& ogg) {
    std::vector<uint8_t> pcm;
    Memory m{&ogg, 0};
    OggVorbis_File vf;
    // No close callback, as the caller owns the bytes.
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
