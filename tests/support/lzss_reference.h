// The LZSS decoder as the archive format describes it, one byte at a time
// through a zeroed 4096-byte ring starting at 0xFEE. The fast decoder in
// lib/archive must agree with it on every stream; the tests and the fuzzer
// compare the two.
#pragma once

#include <cstdint>

namespace nesu::test {

inline uint32_t RingDecode(uint8_t* out, uint32_t size, const uint8_t* in, uint32_t length) {
    uint8_t ring[4096] = {};
    uint32_t r = 0xFEE, flags = 0, o = 0, i = 0;
    while (o < size) {
        flags >>= 1;
        if (!(flags & 0x100)) {
            if (i >= length) break;
            flags = in[i++] | 0xFF00;
        }
        if (flags & 1) {
            if (i >= length) break;
            out[o++] = ring[r] = in[i++];
            r = (r + 1) & 0xFFF;
        } else {
            if (length - i < 2) break;
            const uint32_t p = in[i] | ((in[i + 1] & 0xF0) << 4), n = (in[i + 1] & 0x0F) + 3;
            i += 2;
            for (uint32_t k = 0; k < n && o < size; ++k) {
                const uint8_t c = ring[(p + k) & 0xFFF];
                out[o++] = ring[r] = c;
                r = (r + 1) & 0xFFF;
            }
        }
    }
    return o;
}

}  // namespace nesu::test
