// Sound files written by the demo-data tool and the sound tests: Ogg
// Vorbis through libvorbisenc, RIFF wave files by hand.
#pragma once

#include <cstdint>
#include <vector>

namespace nesu::sounds {

using Bytes = std::vector<uint8_t>;

// An Ogg Vorbis stream of interleaved samples (-1..1, `channels` per
// frame) at `rate`, with the VBR quality (-0.1 .. 1.0) and the Ogg serial
// number given. The same samples always give the same bytes. Nothing when
// the encoder refuses the format.
Bytes EncodeVorbis(const std::vector<float>& samples, int channels, int rate, float quality,
                   int serial = 20090401);

// Little-endian fields of the RIFF layout, appended.
void Put16(Bytes& out, uint32_t v);
void Put32(Bytes& out, uint32_t v);

// A RIFF WAVE file of 16-bit PCM: a "fmt " chunk of 16 bytes and the data.
Bytes WriteWave(const std::vector<int16_t>& samples, int channels, int rate);

}  // namespace nesu::sounds
