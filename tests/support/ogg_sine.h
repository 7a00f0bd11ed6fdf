// Ogg Vorbis fixtures of exactly known length: sine waves encoded with
// libvorbisenc, and a reference decode with plain vorbisfile.
#pragma once

#include <cstdint>
#include <vector>

namespace nesu::test {

// `frames` sample frames of a sine of `hz` at `rate`, on 1 or 2 channels
// (the right one a fifth higher), with white noise of `noise` amplitude
// added (for streams as costly to decode as music); nothing when the
// encoder refuses.
std::vector<uint8_t> EncodeOggSine(int rate, int channels, uint32_t frames, double hz = 440.0,
                                   double amplitude = 0.5, double noise = 0.0);

// The whole stream as 16-bit signed little-endian PCM, decoded from memory
// with ov_read alone.
std::vector<uint8_t> DecodeOggPcm(const std::vector<uint8_t>& ogg);

}  // namespace nesu::test
