// DecodeLzss on arbitrary streams and destination sizes: never writes past
// the destination and agrees with a plain ring decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/archive/lzss.h"
#include "tests/support/lzss_reference.h"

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
    if (nesu::test::RingDecode(slow.data(), room, in, length) != n || fast != slow) __builtin_trap();
    return 0;
}
