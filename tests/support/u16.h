// Test helpers for UTF-16 text.
#pragma once

#include <string>
#include <string_view>

#include "lib/text.h"

namespace nesu::test {
// UTF-16 from a UTF-8 literal (tests keep their text in UTF-8).
inline std::u16string U(std::string_view utf8) { return Utf8ToUtf16(utf8); }
// CP932 bytes from a UTF-8 literal.
inline std::string Sjis(std::string_view utf8) { return Utf16ToCp932(Utf8ToUtf16(utf8)); }
}  // namespace nesu::test
