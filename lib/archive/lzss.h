// The LZSS encoding of packed SAF members.
//
// A stream is a sequence of groups: one flag byte, then eight items, the
// flag bits used from the least significant one. Bit 1: a literal byte.
// Bit 0: a match of two bytes b0 b1, ring position
// p = b0 | ((b1 & 0xF0) << 4) and length (b1 & 0x0F) + 3 (3 to 18), copied
// byte by byte from a 4096-byte ring of the last output (so a match may
// overlap what it writes). The ring starts all zero with the write position
// at 0xFEE.
#pragma once

#include <cstdint>

namespace nesu {

inline constexpr uint32_t kLzssRingSize = 4096;
inline constexpr uint32_t kLzssRingStart = 0xFEE;
inline constexpr uint32_t kLzssMaxMatch = 18;
inline constexpr uint32_t kLzssThreshold = 2;

// Decodes source into destination until the source is used up or the
// destination is full; returns the number of bytes written. Never writes
// past destination_size and never reads past source_length. The ring
// belongs to the call, so calls may run on several threads at once.
uint32_t DecodeLzss(void* destination, uint32_t destination_size, const void* source, uint32_t source_length);

}  // namespace nesu
