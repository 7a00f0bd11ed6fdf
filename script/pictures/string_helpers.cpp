/*
 * Copies the leading UTF-16 units of a text: 3 of "abcde" give "abc".
 */
#include "script/pictures/string_helpers.h"

namespace nesu {

std::u16string WcsDupN(std::u16string_view text, int n) {
    if (n >= 0 && static_cast<size_t>(n) < text.size()) text = text.substr(0, static_cast<size_t>(n));
    return std::u16string(text);
}

}  // namespace nesu
