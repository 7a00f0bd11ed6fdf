/*
 * Re-encodes UTF-8 text as CP932, line by line. The XML variant first rewrites the encoding named
 * in the declaration, then passes the text through the same conversion, so both report a bad
 * character in the same way.
 */
#include "tools/mkdemo/texts.h"

#include <stdexcept>

#include "lib/text.h"

namespace nesu::mkdemo {

std::vector<uint8_t> ConvertText(const std::string& utf8, const std::string& file) {
    if (!IsValidUtf8(utf8)) throw std::runtime_error(file + ": is not UTF-8");
    std::vector<uint8_t> out;
    int line = 1;
    size_t start = 0;
    while (start < utf8.size()) {
        size_t end = utf8.find('\n', start);
        const bool has_end = end != std::string::npos;
        if (!has_end) end = utf8.size();
        std::string text = utf8.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::u16string wide = Utf8ToUtf16(text);
        const std::string cp932 = Utf16ToCp932(wide);
        const std::u16string back = Cp932ToUtf16(cp932);
        // A character lost in conversion shows up as a difference after the round trip, and the
        // first differing unit locates it.
        if (back != wide) {
            size_t i = 0;
            while (i < wide.size() && i < back.size() && wide[i] == back[i]) ++i;
            // A character beyond U+FFFF takes two UTF-16 units, and both are needed to print it
            // whole in the message.
            const size_t units = i + 1 < wide.size() && wide[i] >= 0xD800 && wide[i] < 0xDC00 ? 2 : 1;
            const std::string bad = i < wide.size() ? Utf16ToUtf8(wide.substr(i, units)) : std::string("?");
            throw std::runtime_error(file + ":" + std::to_string(line) + ": '" + bad +
                                     "' has no Shift-JIS (CP932) form");
        }
        out.insert(out.end(), cp932.begin(), cp932.end());
        if (has_end) out.push_back('\n');
        // Without a final newline this passes the size and ends the loop, so no newline is added.
        start = end + 1;
        ++line;
    }
    return out;
}

std::vector<uint8_t> ConvertConfigXml(const std::string& utf8, const std::string& file) {
    const std::string from = "encoding=\"UTF-8\"";
    const size_t decl_end = utf8.find("?>");
    const size_t at = utf8.find(from);
    // The encoding must stand before the first "?>", so a match later in the document is not
    // accepted.
    if (utf8.rfind("<?xml", 0) != 0 || at == std::string::npos || decl_end == std::string::npos || at > decl_end)
        throw std::runtime_error(file + ": should begin with <?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    std::string text = utf8;
    text.replace(at, from.size(), "encoding=\"Shift_JIS\"");
    return ConvertText(text, file);
}

}  // namespace nesu::mkdemo
