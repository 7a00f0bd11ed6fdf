// Text conversion on arbitrary bytes: CP932 and UTF-8 decoding never fail,
// and the formatter never reads past its arguments.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/format.h"
#include "lib/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u16string a = nesu::Cp932ToUtf16(bytes);
    if (a.size() > size) __builtin_trap();
    std::string back = nesu::Utf16ToCp932(a);
    std::u16string b = nesu::Utf8ToUtf16(bytes);
    (void)nesu::Utf16ToUtf8(b);
    (void)nesu::GetDisplayWidth(std::u16string_view(a));
    // The same bytes as a format string with a few arguments.
    char16_t out[64];
    (void)nesu::FormatTo(out, 64, a, 1, u"x", "y", nullptr, 2.5);
    return 0;
}
