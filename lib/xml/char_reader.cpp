/*
 * Decodes CP932 one character per call; a zero remaining_ marks the end, which is why the end
 * paths clear it.
 */
#include "lib/xml/char_reader.h"

#include "lib/text.h"

namespace nesu::XML {

char16_t CMemoryReaderSJIS::GetChar() {
    if (remaining_ == 0) return 0;
    const uint8_t b = *cursor_;
    if (b == 0) {
        remaining_ = 0;
        return 0;
    }
    if (b < 0x80) {
        ++cursor_;
        --remaining_;
        return b;
    }
    // A half-width katakana byte such as 0xB1 has width 1, a lead byte such as 0x82 width 2.
    const int width = IsCp932LeadByte(b) ? 2 : 1;
    if (remaining_ < static_cast<size_t>(width)) {
        remaining_ = 0;
        return 0;
    }
    char16_t out[2] = {0, 0};
    int n = AnsiToWide(out, 2, reinterpret_cast<const char*>(cursor_), width);
    cursor_ += width;
    remaining_ -= width;
    return n >= 1 ? out[0] : kReplacementChar;
}

}  // namespace nesu::XML
