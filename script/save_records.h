// The blocks that "save.dat" stores byte for byte, and the live COMMON
// block the game reads and changes in memory.
//
// Both records are little-endian and are copied to and from their blob
// columns as they lie in memory, so this code builds only for
// little-endian hosts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace nesu {

static_assert(std::endian::native == std::endian::little, "the save records are stored as they lie in memory");

inline constexpr int kReadFlagCount = 16384;
inline constexpr int kHeroNameChars = 64;  // 63 characters and the terminator

// The COMMON row of the global table: the last slot saved from the save
// dialog, the two hero names and the read flag of every page.
struct COMMONDATA {
    int32_t lastSlot;                     // slot index (number - 1) last saved from the dialog, -1 none
    char16_t firstName[kHeroNameChars];   // "#1" in message text, UTF-16, NUL-terminated
    char16_t lastName[kHeroNameChars];    // "#2"
    uint8_t readFlags[kReadFlagCount / 8];  // flag n: bit 0x80 >> (n & 7) of byte n >> 3
};
static_assert(sizeof(COMMONDATA) == 2308);
static_assert(offsetof(COMMONDATA, firstName) == 4);
static_assert(offsetof(COMMONDATA, lastName) == 132);
static_assert(offsetof(COMMONDATA, readFlags) == 260);

// The live block. The game start clears it (ClearCommonData), the layout
// file supplies the default names, and the stored row is read over it.
extern COMMONDATA CommonData;

// Index -1, empty names, every read flag cleared.
void ClearCommonData(COMMONDATA& block = CommonData);

// Copies what counts of a block: the index, each name up to its terminator
// (at most 63 characters; a name without one is cut there) and every read
// flag. Everything behind a name's terminator becomes zero, so the copy's
// bytes depend only on what counts.
void CopyCommonData(COMMONDATA& to, const COMMONDATA& from);

// The read flags of the live block, one per page number. Numbers outside
// 0..16383 are never set and test false. Flag 16383 records that the
// prologue has been seen.
namespace ReadFlags {
void Set(int n);
bool Test(int n);
}  // namespace ReadFlags

// The header of a save slot (the column "header" of the entry table). The
// save database reads and writes it whole and edits only its comment; the
// slot code lays out the rest.
struct SAVEDATA2 {
    static constexpr size_t kCommentBytes = 36;  // 35 bytes and the NUL

    int32_t reserved;              // always 0
    char comment[kCommentBytes];   // CP932, NUL-terminated
    uint8_t body[65756];           // date, thumbnail and page states
};
static_assert(sizeof(SAVEDATA2) == 65796);
static_assert(offsetof(SAVEDATA2, comment) == 4);

}  // namespace nesu
