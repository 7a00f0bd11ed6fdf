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
#include <string_view>

#include "dxdraw/image/dib.h"
#include "script/state/game_state.h"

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

// The local date and time of a save, as the platform clock gives it.
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;      // 1..12
    uint16_t wDayOfWeek;  // 0 Sunday .. 6 Saturday
    uint16_t wDay;        // 1..31
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

// The header of a save slot (the column "header" of the entry table): the
// comment and the time the list shows, the page to resume at, a 140 x 105
// thumbnail as the 32-bit drawing surface stores it, and the five page-state
// records (see PAGESTATE).
struct SAVEDATA2 {
    static constexpr size_t kCommentBytes = 36;  // 35 bytes and the NUL
    static constexpr int kThumbnailWidth = 140;
    static constexpr int kThumbnailHeight = 105;
    static constexpr size_t kThumbnailRowBytes = 560;  // 32 x 140 / 8, a multiple of 4
    static constexpr size_t kThumbnailPixelBytes = 65536;

    int32_t reserved;                       // always 0
    char comment[kCommentBytes];            // CP932, NUL-terminated
    SYSTEMTIME time;                        // local time of the save
    int32_t page;                           // the page to resume at
    DxDraw::BITMAPINFOHEADER thumbnailHeader;  // 140 x 105, 32 bits, rows bottom-up; all 0 without a picture
    uint8_t thumbnailPixels[kThumbnailPixelBytes];  // 105 rows of 560 bytes, bottom row first, then zeros
    PAGESTATE pageState[PAGE_RECORD_COUNT];  // base, CHL, BGM, SE1, SE2
};
static_assert(sizeof(SAVEDATA2) == 65796);
static_assert(offsetof(SAVEDATA2, reserved) == 0);
static_assert(offsetof(SAVEDATA2, comment) == 4);
static_assert(offsetof(SAVEDATA2, time) == 40);
static_assert(offsetof(SAVEDATA2, page) == 56);
static_assert(offsetof(SAVEDATA2, thumbnailHeader) == 60);
static_assert(offsetof(SAVEDATA2, thumbnailPixels) == 100);
static_assert(offsetof(SAVEDATA2, pageState) == 65636);
static_assert(SAVEDATA2::kThumbnailRowBytes * SAVEDATA2::kThumbnailHeight <= SAVEDATA2::kThumbnailPixelBytes);

// The first 56 bytes of a header: what a line of the save list shows.
struct SLOTSUMMARY {
    int32_t reserved;
    char comment[SAVEDATA2::kCommentBytes];  // NUL-terminated only when it is shorter than 36 bytes
    SYSTEMTIME time;
};
static_assert(sizeof(SLOTSUMMARY) == offsetof(SAVEDATA2, page));
static_assert(offsetof(SLOTSUMMARY, comment) == offsetof(SAVEDATA2, comment));
static_assert(offsetof(SLOTSUMMARY, time) == offsetof(SAVEDATA2, time));

// The 65576 bytes of a header from offset 60: the thumbnail as a packed
// device-independent bitmap.
struct SLOTTHUMBNAIL {
    DxDraw::BITMAPINFOHEADER header;
    uint8_t pixels[SAVEDATA2::kThumbnailPixelBytes];
};
static_assert(sizeof(SLOTTHUMBNAIL) == 65576);
static_assert(offsetof(SLOTTHUMBNAIL, pixels) ==
              offsetof(SAVEDATA2, thumbnailPixels) - offsetof(SAVEDATA2, thumbnailHeader));

// The length of the longest start of CP932 text that fits in max_bytes and
// ends on a character boundary (a lead byte without its second byte is
// left out).
size_t Cp932FittingLength(std::string_view text, size_t max_bytes);

}  // namespace nesu
