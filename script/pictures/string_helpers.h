// Two string helpers of the game layer: formatting a message with the
// program's printf rules (%s a UTF-16 string, %hs a CP932 one, %c, %d),
// and copying the first characters of a text.
#pragma once

#include <string>
#include <string_view>

#include "lib/format.h"

namespace nesu {

// A new string formatted from the format and the arguments.
template <class... A>
std::u16string FormatCStringW(std::u16string_view format, const A&... args) {
    return Format(format, args...);
}

// A copy of the first n characters of text (all of it when n is negative
// or longer than the text).
std::u16string WcsDupN(std::u16string_view text, int n = -1);

}  // namespace nesu
