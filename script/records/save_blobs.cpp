/*
 * Turns name lists and integer variables into the byte blobs of the save file and back. The
 * encoders drop empty names because a zero-length name is what ends a blob. The decoders walk the
 * bytes with NameLength, stop at the first piece that does not parse and keep what came before it;
 * they add to the container they are given without clearing it.
 */
#include "script/records/save_blobs.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "lib/text.h"

namespace nesu {

namespace {

// The text up to its first NUL, in CP932.
std::string StoredName(std::u16string_view name) {
    return Utf16ToCp932(name.substr(0, name.find(u'\0')));
}

// The name that begins at blob[pos]: its length, or npos when it has no
// terminator inside the blob.
size_t NameLength(std::span<const uint8_t> blob, size_t pos) {
    // The callers' loops ensure that pos lies inside the blob.
    const auto* begin = blob.data() + pos;
    const auto* end = blob.data() + blob.size();
    const auto* nul = std::find(begin, end, uint8_t{0});
    return nul == end ? std::string_view::npos : static_cast<size_t>(nul - begin);
}

std::string_view BytesAt(std::span<const uint8_t> blob, size_t pos, size_t length) {
    return {reinterpret_cast<const char*>(blob.data() + pos), length};
}

}  // namespace

std::vector<uint8_t> EncodeNameList(const std::vector<std::u16string>& names) {
    std::vector<uint8_t> out;
    for (const std::u16string& name : names) {
        const std::string bytes = StoredName(name);
        if (bytes.empty()) continue;
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

void DecodeNameList(std::span<const uint8_t> blob, std::vector<std::u16string>& out) {
    size_t pos = 0;
    while (pos < blob.size()) {
        const size_t length = NameLength(blob, pos);
        if (length == 0 || length == std::string_view::npos) break;
        out.push_back(Cp932ToUtf16(BytesAt(blob, pos, length)));
        // Steps over the name and its NUL: in "AB", 0, "C", 0, 0 the names start at 0 and 3, and
        // the empty one at 5 ends the loop.
        pos += length + 1;
    }
}

std::vector<uint8_t> EncodeVariables(const TextScript::VariableMap& map) {
    std::vector<uint8_t> out;
    out.reserve(map.size() * 16 + 1);
    for (const auto& [key, variable] : map.entries()) {
        if (variable->type != TextScript::kVariableInteger) continue;
        const std::string bytes = StoredName(variable->name);
        if (bytes.empty()) continue;
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.push_back(0);
        const auto value = static_cast<uint32_t>(variable->value);
        // Lowest byte first: 258 is stored as 02 01 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    out.push_back(0);
    return out;
}

int DecodeVariables(std::span<const uint8_t> blob, TextScript::VariableMap& map) {
    int count = 0;
    size_t pos = 0;
    while (pos < blob.size()) {
        const size_t length = NameLength(blob, pos);
        if (length == 0 || length == std::string_view::npos) break;
        const size_t value_at = pos + length + 1;
        // The name's NUL lies inside the blob, so value_at is at most blob.size() and the unsigned
        // subtraction cannot wrap.
        if (blob.size() - value_at < 4) break;  // the record is cut short
        const uint8_t* v = blob.data() + value_at;
        const uint32_t value = uint32_t(v[0]) | (uint32_t(v[1]) << 8) | (uint32_t(v[2]) << 16) | (uint32_t(v[3]) << 24);
        map.Set(Cp932ToUtf16(BytesAt(blob, pos, length)), static_cast<int32_t>(value));
        ++count;
        pos = value_at + 4;
    }
    return count;
}

}  // namespace nesu
