#include "lib/archive/lzss.h"

#include <cstring>

namespace nesu {

// The ring always holds the last 4096 output bytes (zeros before the first
// ones), so a match is read straight from the output: ring position p,
// seen from output index o (ring position (0xFEE + o) & 0xFFF), lies
// d = (0xFEE + o - p) mod 4096 bytes back, 4096 when d is 0. Bytes before
// the start of the output are the ring's initial zeros.
uint32_t DecodeLzss(void* destination, uint32_t destination_size, const void* source, uint32_t source_length) {
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
    if (!out) destination_size = 0;
    if (!in) source_length = 0;

    uint32_t o = 0, i = 0, flags = 0;
    while (o < destination_size) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (i >= source_length) break;
            flags = in[i++] | 0xFF00u;
            // Eight literals in a row: one copy.
            if ((flags & 0xFF) == 0xFF && source_length - i >= 8 && destination_size - o >= 8) {
                std::memcpy(out + o, in + i, 8);
                o += 8;
                i += 8;
                flags = 0;  // next round reads a new flag byte
                continue;
            }
        }
        if (flags & 1) {
            if (i >= source_length) break;
            out[o++] = in[i++];
            continue;
        }
        if (source_length - i < 2) break;
        const uint32_t b0 = in[i], b1 = in[i + 1];
        i += 2;
        const uint32_t p = b0 | ((b1 & 0xF0) << 4);
        uint32_t n = (b1 & 0x0F) + 3;
        uint32_t d = (kLzssRingStart + o - p) & (kLzssRingSize - 1);
        if (d == 0) d = kLzssRingSize;
        if (n > destination_size - o) n = destination_size - o;
        if (d <= o) {
            uint8_t* dst = out + o;
            const uint8_t* src = dst - d;
            if (d >= n) {
                std::memcpy(dst, src, n);
            } else {
                for (uint32_t k = 0; k < n; ++k) dst[k] = src[k];
            }
        } else {
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t at = o + k;
                out[at] = at >= d ? out[at - d] : 0;
            }
        }
        o += n;
    }
    return o;
}

}  // namespace nesu
