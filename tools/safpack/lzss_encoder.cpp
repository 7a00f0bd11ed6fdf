/*
 * Compresses a buffer by greedy matching: at each position it takes the longest earlier run found
 * through hash chains, or else emits the byte itself. Positions enter the chains as they are
 * passed, so a search meets only earlier ones. The output is made of groups, each a flag byte
 * followed by up to eight items.
 */
#include "tools/safpack/lzss_encoder.h"

#include "lib/archive/lzss.h"

namespace nesu::safpack {
namespace {

constexpr uint32_t kMask = kLzssRingSize - 1;
// Matches reach at most this far back, so the decoder's ring still holds
// every source byte when it copies.
constexpr size_t kMaxDistance = kLzssRingSize - kLzssMaxMatch;
constexpr size_t kHashBits = 15;
constexpr int kMaxChain = 256;
constexpr uint32_t kNone = UINT32_MAX;

// Reads three bytes: 1, 2, 3 give 1024 ^ 64 ^ 3 = 1091. Collisions cost only time, since
// candidates are compared byte by byte.
uint32_t Hash(const uint8_t* p) {
    return ((uint32_t(p[0]) << 10) ^ (uint32_t(p[1]) << 5) ^ p[2]) & ((1u << kHashBits) - 1);
}

}  // namespace

// The input is matched as if preceded by the decoder's initial ring: 0xFEE
// zero bytes at ring positions 0..0xFED, so that virtual position v sits at
// ring position v & 0xFFF.
std::vector<uint8_t> EncodeLzss(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buf(kLzssRingStart, 0);
    buf.insert(buf.end(), data, data + size);
    const size_t end = buf.size();

    std::vector<uint32_t> head(size_t(1) << kHashBits, kNone);
    std::vector<uint32_t> prev(kLzssRingSize, kNone);
    // head holds the newest position of each hash and prev links to the one before it. The last
    // two positions have no three bytes to hash and are left out.
    auto insert = [&](size_t v) {
        if (v + 3 > end) return;
        uint32_t h = Hash(&buf[v]);
        prev[v & kMask] = head[h];
        head[h] = static_cast<uint32_t>(v);
    };
    for (size_t v = kLzssRingStart > kMaxDistance ? kLzssRingStart - kMaxDistance : 0; v < kLzssRingStart; ++v)
        insert(v);

    std::vector<uint8_t> out;
    out.reserve(size + size / 8 + 16);
    size_t flag_at = 0;
    int bit = 8;
    // Starting with bit at 8 makes the first item open a flag byte. Bits fill from the lowest, so
    // literal, match, literal gives 5. flag_at is an index because out may reallocate.
    auto item = [&](bool literal) {
        if (bit == 8) {
            flag_at = out.size();
            out.push_back(0);
            bit = 0;
        }
        if (literal) out[flag_at] |= static_cast<uint8_t>(1u << bit);
        ++bit;
    };

    size_t v = kLzssRingStart;
    while (v < end) {
        const size_t limit = end - v < kLzssMaxMatch ? end - v : kLzssMaxMatch;
        size_t best_len = 0, best_pos = 0;
        if (limit > kLzssThreshold) {
            uint32_t cand = head[Hash(&buf[v])];
            for (int chain = 0; cand != kNone && chain < kMaxChain; ++chain) {
                if (cand >= v || v - cand > kMaxDistance) break;
                // The comparison may run past v, so a run of equal bytes can match itself at
                // distance 1.
                size_t len = 0;
                while (len < limit && buf[cand + len] == buf[v + len]) ++len;
                if (len > best_len) {
                    best_len = len;
                    best_pos = cand;
                    if (len == limit) break;
                }
                const uint32_t next = prev[cand & kMask];
                // Slots of prev are reused once per ring, so a link that does not lead further
                // back is stale and ends the chain.
                if (next == kNone || next >= cand) break;
                cand = next;
            }
        }
        if (best_len > kLzssThreshold) {
            item(false);
            const uint32_t p = static_cast<uint32_t>(best_pos) & kMask;
            out.push_back(static_cast<uint8_t>(p & 0xFF));
            // Position 0xABC with length 5 becomes BC A2: the low position byte, then its top four
            // bits beside length - 3.
            out.push_back(static_cast<uint8_t>(((p >> 4) & 0xF0) | (best_len - 3)));
            // Each position inside the match is entered too, so later matches can start there.
            for (size_t k = 0; k < best_len; ++k) insert(v + k);
            v += best_len;
        } else {
            item(true);
            out.push_back(buf[v]);
            insert(v);
            ++v;
        }
    }
    return out;
}

}  // namespace nesu::safpack
