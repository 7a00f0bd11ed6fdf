// A look at the codebooks of a Vorbis setup header (the third header
// packet of each logical stream) before the decoder library decodes audio
// with them.
//
// The library takes two kinds of codebook that it cannot decode with:
// - one whose code lengths do not make a complete prefix code (too many
//   codes of some length, or too few to fill the code space; a book of
//   one entry with one one-bit code is allowed). Its decoder set-up fails,
//   and a second set-up (which vorbisfile makes at the next read) goes on
//   with that book and every later one zeroed;
// - one that declares no dimensions.
// Decoding audio with a zeroed or dimensionless book then divides by its
// dimension count: the process dies of SIGFPE. No encoder writes such
// books, so a stream that has one is refused as one that does not decode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nesu {

// False when the packet is a setup header with one of those codebooks
// among the codebooks the library reads before it gives up on the header;
// true otherwise (a packet that is no setup header, or one that the
// library itself refuses, is left to it).
bool VorbisSetupDecodable(const uint8_t* packet, size_t bytes);

}  // namespace nesu
