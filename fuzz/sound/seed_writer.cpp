// Writes the seed corpora of the sound fuzz targets: small Ogg Vorbis
// streams made with libvorbisenc (the fuzzer could not find a stream that
// decodes alone: Ogg pages carry checksums and Vorbis headers must agree
// with their packets) and RIFF wave files of the shapes the wave reader
// takes and refuses, each behind the byte that chooses how the archive
// holds the member (fuzz/sound/member_archive.h).
//   sound_fuzz_seeds <fuzz/corpus folder>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "fuzz/seed_writer.h"
#include "tools/sound_writers/sound_writers.h"

using nesu::sounds::Bytes;
using nesu::sounds::Put16;
using nesu::sounds::Put32;

namespace {

nesu::fuzz::SeedWriter g_seeds;

// A seed: the byte that chooses the archive, then the file.
void Save(const std::string& target, const std::string& name, uint8_t first, const Bytes& bytes) {
    Bytes seed{first};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    g_seeds.Save(target, name, seed);
}

std::vector<float> Sine(uint32_t frames, int channels, int rate) {
    std::vector<float> s;
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s.push_back(0.5f * std::sin(6.2831853f * 440.0f * (c + 1) * i / rate));
    return s;
}

// A chunk: its id, its size and body, and the pad byte of an odd size.
Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b(id, id + 4);
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
}

Bytes Fmt(uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16) {
    Bytes b;
    Put16(b, 1);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * bits / 8);
    Put16(b, static_cast<uint16_t>(channels * bits / 8));
    Put16(b, bits);
    b.resize(size);
    return b;
}

Bytes Riff(std::initializer_list<Bytes> chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (!g_seeds.Start(argc, argv)) return 2;
    using nesu::sounds::EncodeVorbis;
    using nesu::sounds::WriteWave;

    // Ogg streams: stored, in a folder, zlib-packed, generation 5; looping
    // (bit 7) or not.
    Save("fuzz_ogg_stream", "mono_22k", 0x00, EncodeVorbis(Sine(2205, 1, 22050), 1, 22050, 0.0f));
    Save("fuzz_ogg_stream", "stereo_44k_loop_folder", 0x83, EncodeVorbis(Sine(1000, 2, 44100), 2, 44100, 0.0f));
    Save("fuzz_ogg_stream", "short_loop_zlib", 0x81, EncodeVorbis(Sine(100, 1, 8000), 1, 8000, 0.0f));
    Save("fuzz_ogg_stream", "gen5_mono_11k", 0x04, EncodeVorbis(Sine(500, 1, 11025), 1, 11025, 0.0f));
    Save("fuzz_ogg_stream", "empty", 0x80, EncodeVorbis({}, 1, 8000, 0.0f));

    // Wave files.
    std::vector<int16_t> samples;
    for (int i = 0; i < 64; ++i) samples.push_back(static_cast<int16_t>(i * 997));
    Save("fuzz_wave_header", "pcm16_stereo", 0x00, WriteWave(samples, 2, 22050));
    Save("fuzz_wave_header", "list_and_odd_chunks_zlib", 0x01,
         Riff({Chunk("LIST", {'I', 'N', 'F', 'O', 'x'}), Chunk("fmt ", Fmt(1, 11025, 8)),
               Chunk("junk", {1, 2, 3}), Chunk("data", {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0})}));
    Save("fuzz_wave_header", "data_before_fmt_folder", 0x03,
         Riff({Chunk("data", {0, 0, 0x10, 0x10, 0, 0, 0xF0, 0xF0}), Chunk("fmt ", Fmt(1, 44100, 16))}));
    Save("fuzz_wave_header", "fmt_of_12_bytes_gen5", 0x04,
         Riff({Chunk("fmt ", Fmt(1, 22050, 16, 12)), Chunk("data", {0, 0, 0, 0})}));
    Save("fuzz_wave_header", "fmt_of_18_bytes", 0x05,
         Riff({Chunk("fmt ", Fmt(2, 8000, 8, 18)), Chunk("data", {0x80, 0x80, 0x7F, 0x81})}));
    return 0;
}
