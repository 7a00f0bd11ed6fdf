/*
 * Converts SAF headers and records between little-endian bytes and structs, and undoes the XOR
 * scrambling of the tables. The Parse and Write functions for a type share the same byte offsets
 * and must change together. No length is checked here, so callers must pass enough bytes.
 */
#include "lib/archive/saf_format.h"

namespace nesu {
namespace {

// Start values and steps of the running byte.
constexpr uint8_t kSaf5Start = 0x6B, kSaf5Step = 0x35;
constexpr uint8_t kSaf6DirStart = 0xA7, kSaf6DirStep = 0x1D;
constexpr uint8_t kSaf6NameStart = 0x3C, kSaf6NameStep = 0x65;

// XORs the bytes with a running value that grows by step modulo 256: start 0x6B and step 0x35 give
// 0x6B, 0xA0, 0xD5, 0x0A. A second run with the same arguments restores the input.
void XorRun(uint8_t* p, size_t bytes, size_t block, uint8_t start, uint8_t step) {
    uint8_t k = start;
    for (size_t i = 0; i < bytes; ++i) {
        if (block != 0 && i % block == 0) k = start;
        p[i] ^= k;
        k = static_cast<uint8_t>(k + step);
    }
}

}  // namespace

Saf5Header ParseSaf5Header(const uint8_t* p) { return {p[0], p[1], LoadLe16(p + 2)}; }
Saf6Header ParseSaf6Header(const uint8_t* p) { return {p[0], p[1], LoadLe16(p + 2), LoadLe32(p + 4)}; }

Saf5Record ParseSaf5Record(const uint8_t* p) {
    Saf5Record r;
    // The name is copied raw, with the folder mark still in its first byte.
    std::memcpy(r.name, p, kSaf5NameBytes);
    r.a = LoadLe32(p + 20);
    r.b = LoadLe32(p + 24);
    r.c = LoadLe32(p + 28);
    return r;
}

Saf6Record ParseSaf6Record(const uint8_t* p) { return {LoadLe32(p), LoadLe32(p + 4), LoadLe32(p + 8), LoadLe32(p + 12)}; }

void WriteSaf5Header(uint8_t* p, const Saf5Header& h) {
    p[0] = h.flags;
    p[1] = h.generation;
    StoreLe16(p + 2, h.count);
}

void WriteSaf6Header(uint8_t* p, const Saf6Header& h) {
    p[0] = h.flags;
    p[1] = h.generation;
    StoreLe16(p + 2, h.count);
    StoreLe32(p + 4, h.pool_size);
}

void WriteSaf5Record(uint8_t* p, const Saf5Record& r) {
    std::memcpy(p, r.name, kSaf5NameBytes);
    StoreLe32(p + 20, r.a);
    StoreLe32(p + 24, r.b);
    StoreLe32(p + 28, r.c);
}

void WriteSaf6Record(uint8_t* p, const Saf6Record& r) {
    StoreLe32(p, r.name);
    StoreLe32(p + 4, r.a);
    StoreLe32(p + 8, r.b);
    StoreLe32(p + 12, r.c);
}

void UnscrambleSaf5Directory(uint8_t* records, size_t bytes) {
    XorRun(records, bytes, kSaf5ScrambleBlock, kSaf5Start, kSaf5Step);
}
// The running value starts again at each record.
void UnscrambleSaf6Directory(uint8_t* records, size_t bytes) {
    XorRun(records, bytes, sizeof(Saf6Record), kSaf6DirStart, kSaf6DirStep);
}
// Block 0 means no restart, so the pool must be passed whole from its first byte.
void UnscrambleSaf6Names(uint8_t* pool, size_t bytes) { XorRun(pool, bytes, 0, kSaf6NameStart, kSaf6NameStep); }

}  // namespace nesu
