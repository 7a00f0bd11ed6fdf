#include "sound/stream/vorbis_setup.h"

#include <cstring>

namespace nesu {

namespace {

// Reads a packet's bits from the lowest bit of each byte up, as Vorbis
// packs them; reading past the end sets `failed`.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t bytes) : data_(data), bits_(uint64_t{bytes} * 8) {}
    uint32_t Read(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++at_) {
            if (at_ >= bits_) {
                failed = true;
                return 0;
            }
            v |= uint32_t{(data_[at_ >> 3] >> (at_ & 7)) & 1u} << i;
        }
        return v;
    }
    void Skip(uint64_t n) {
        if (n > bits_ - at_) {
            failed = true;
            at_ = bits_;
        } else {
            at_ += n;
        }
    }
    bool failed = false;

private:
    const uint8_t* data_;
    uint64_t bits_;
    uint64_t at_ = 0;
};

int ILog(uint64_t v) {
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

// The greatest r with r to the power dim at most entries (0 without
// entries): the value count of a lookup table of type 1.
uint64_t Lookup1Values(uint64_t entries, uint32_t dim) {
    if (entries == 0 || dim == 0) return 0;
    uint64_t low = 1, high = entries;
    while (low < high) {
        const uint64_t mid = low + (high - low + 1) / 2;
        uint64_t power = 1;
        bool over = false;
        for (uint32_t i = 0; i < dim && !over; ++i) {
            if (power > entries / mid) over = true;
            else power *= mid;
        }
        if (over || power > entries) high = mid - 1;
        else low = mid;
    }
    return low;
}

// The code space the codes of a book take, in units of 2^-32: a code of
// length n takes 2^(32 - n). A complete prefix code takes exactly 2^32.
class CodeSpace {
public:
    void Add(uint32_t length, uint64_t codes) {
        used_ += codes << (32 - length);
        codes_ += codes;
        if (codes) last_length_ = length;
    }
    bool Complete() const {
        if (codes_ == 0) return true;  // a book without codes is never set up
        if (codes_ == 1 && last_length_ == 1) return true;  // the one-entry book
        return used_ == uint64_t{1} << 32;
    }

private:
    uint64_t used_ = 0;  // at most 2^24 codes of 2^31 each: no overflow
    uint64_t codes_ = 0;
    uint32_t last_length_ = 0;
};

}  // namespace

bool VorbisSetupDecodable(const uint8_t* packet, size_t bytes) {
    if (bytes < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0) return true;
    BitReader r(packet + 7, bytes - 7);
    const uint32_t books = r.Read(8) + 1;
    for (uint32_t b = 0; b < books; ++b) {
        if (r.Read(24) != 0x564342) return true;
        const uint32_t dim = r.Read(16);
        const uint32_t entries = r.Read(24);
        if (r.failed || ILog(dim) + ILog(entries) > 24) return true;
        CodeSpace space;
        if (r.Read(1) == 0) {
            // A length for every entry, or for the entries flagged as used.
            const bool sparse = r.Read(1) != 0;
            for (uint32_t e = 0; e < entries && !r.failed; ++e)
                if (!sparse || r.Read(1)) space.Add(r.Read(5) + 1, 1);
        } else {
            // Runs of entries of rising length.
            uint32_t length = r.Read(5) + 1;
            for (uint32_t e = 0; e < entries && !r.failed; ++length) {
                const uint32_t run = r.Read(ILog(entries - e));
                if (length > 32 || run > entries - e || (run > 0 && ((run - 1) >> (length - 1)) > 1)) return true;
                space.Add(length, run);
                e += run;
            }
        }
        const uint32_t lookup = r.Read(4);
        if (lookup == 1 || lookup == 2) {
            r.Skip(64);  // the minimum and the delta
            const uint32_t value_bits = r.Read(4) + 1;
            r.Skip(1);
            const uint64_t values = lookup == 1 ? Lookup1Values(entries, dim) : uint64_t{entries} * dim;
            r.Skip(values * value_bits);
        } else if (lookup != 0) {
            return true;
        }
        if (r.failed) return true;
        if (dim == 0 || !space.Complete()) return false;
    }
    return true;
}

}  // namespace nesu
