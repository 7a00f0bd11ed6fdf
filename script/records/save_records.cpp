/*
 * Holds the live COMMON block in memory and the helpers that reset it, copy it in a normalized
 * form, mark pages as read in it and cut CP932 text between characters.
 */
#include "script/records/save_records.h"

#include <algorithm>
#include <cstring>

#include "lib/text.h"

namespace nesu {

COMMONDATA CommonData = {-1, {}, {}, {}};

void ClearCommonData(COMMONDATA& block) {
    block = COMMONDATA{};
    block.lastSlot = -1;
}

namespace {

void CopyName(char16_t (&to)[kHeroNameChars], const char16_t (&from)[kHeroNameChars]) {
    // The search ends one short of the array, so at most 63 characters are copied; the terminator
    // comes from the zeroed block the caller passes.
    const char16_t* end = std::find(from, from + kHeroNameChars - 1, u'\0');
    std::copy(from, end, to);
}

}  // namespace

void CopyCommonData(COMMONDATA& to, const COMMONDATA& from) {
    COMMONDATA copy{};  // built apart, so that to and from may be one block
    copy.lastSlot = from.lastSlot;
    CopyName(copy.firstName, from.firstName);
    CopyName(copy.lastName, from.lastName);
    std::memcpy(copy.readFlags, from.readFlags, sizeof copy.readFlags);
    to = copy;
}

namespace ReadFlags {

void Set(int n) {
    if (n < 0 || n >= kReadFlagCount) return;
    // Flags run from the high bit down: n = 10 gives byte 1 and mask 0x80 >> 2 = 0x20.
    CommonData.readFlags[n >> 3] |= static_cast<uint8_t>(0x80 >> (n & 7));
}

bool Test(int n) {
    if (n < 0 || n >= kReadFlagCount) return false;
    return (CommonData.readFlags[n >> 3] & (0x80 >> (n & 7))) != 0;
}

}  // namespace ReadFlags

size_t Cp932FittingLength(std::string_view text, size_t max_bytes) {
    size_t n = 0;
    while (n < text.size()) {
        const size_t width = IsCp932LeadByte(static_cast<uint8_t>(text[n])) ? 2 : 1;
        if (n + width > max_bytes || n + width > text.size()) break;
        n += width;
    }
    return n;
}

}  // namespace nesu
