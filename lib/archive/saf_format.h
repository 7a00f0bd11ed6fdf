// The SAF archive file layout and its directory scrambling.
//
// All integers are little-endian. Offsets are relative to the archive's base
// (0 for an archive file, the member's start for an archive stored inside
// another). Layout: header, n directory records, (generation 6) the name
// pool, then the members' data in 2048-byte sectors.
//
// Record 0 is the root folder. A folder's children are the consecutive
// records a .. a + c - 1; a file's data begin at sector a, b is the stored
// size and c the unpacked size (0 when stored as it is).
//
// Scrambling XORs every byte with a running byte that starts at a fixed
// value and moves by a fixed step; applying a routine twice restores the
// bytes, so the same routines serve the reader and the packer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nesu {

inline constexpr uint32_t kSafSectorSize = 2048;
inline constexpr uint8_t kSafFlagScrambled = 0x01;
inline constexpr uint8_t kSafFlagLzss = 0x02;  // generation 6 only

struct Saf5Header {
    uint8_t flags;
    uint8_t generation;  // 5
    uint16_t count;
};
static_assert(sizeof(Saf5Header) == 4);

struct Saf6Header {
    uint8_t flags;
    uint8_t generation;  // 6
    uint16_t count;
    uint32_t pool_size;
};
static_assert(sizeof(Saf6Header) == 8);

// Name in CP932, padded with blanks or NULs; bit 7 of byte 0 marks a folder.
struct Saf5Record {
    uint8_t name[20];
    uint32_t a;
    uint32_t b;
    uint32_t c;
};
static_assert(sizeof(Saf5Record) == 32);
inline constexpr size_t kSaf5NameBytes = 20;
inline constexpr uint8_t kSaf5DirectoryBit = 0x80;

// Bits 0-30 of name: byte offset of the NUL-terminated name in the pool;
// bit 31: folder.
struct Saf6Record {
    uint32_t name;
    uint32_t a;
    uint32_t b;
    uint32_t c;
};
static_assert(sizeof(Saf6Record) == 16);
inline constexpr uint32_t kSaf6DirectoryBit = 0x80000000u;

// Little-endian field access.
inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void StoreLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Records from and to their stored bytes.
Saf5Header ParseSaf5Header(const uint8_t* p);
Saf6Header ParseSaf6Header(const uint8_t* p);
Saf5Record ParseSaf5Record(const uint8_t* p);
Saf6Record ParseSaf6Record(const uint8_t* p);
void WriteSaf5Header(uint8_t* p, const Saf5Header& h);
void WriteSaf6Header(uint8_t* p, const Saf6Header& h);
void WriteSaf5Record(uint8_t* p, const Saf5Record& r);
void WriteSaf6Record(uint8_t* p, const Saf6Record& r);

// Generation 5: the running byte restarts every kSaf5ScrambleBlock bytes
// counted from the first record (not on record boundaries).
void UnscrambleSaf5Directory(uint8_t* records, size_t bytes);
// Generation 6: restarts at every 16-byte record.
void UnscrambleSaf6Directory(uint8_t* records, size_t bytes);
// Generation 6 name pool: one run over the whole pool.
void UnscrambleSaf6Names(uint8_t* pool, size_t bytes);

inline constexpr size_t kSaf5ScrambleBlock = 77;

}  // namespace nesu
