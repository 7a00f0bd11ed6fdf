// DecodeLzss on arbitrary streams and destination sizes: never writes past
// the destination and agrees with a plain ring decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/archive/lzss.h"

namespace {

uint32_t RingDecode(uint8_t* out, uint32_t size, const uint8_t* in, uint32_t length) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t room = (uint32_t(data[0]) | (uint32_t(data[1]) << 8)) * 4;  // up to 256 KiB
    const uint8_t* in = data + 2;
    const auto length = static_cast<uint32_t>(size - 2);
    std::vector<uint8_t> fast(room + 8, 0xA5), slow(room + 8, 0xA5);
    const uint32_t n = nesu::DecodeLzss(fast.data(), room, in, length);
    if (n > room) __builtin_trap();
    for (size_t k = room; k < fast.size(); ++k)
        if (fast[k] != 0xA5) __builtin_trap();
    if (RingDecode(slow.data(), room, in, length) != n || fast != slow) __builtin_trap();
    return 0;
}
