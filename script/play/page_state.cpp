/*
 * Holds names to fixed sizes: a name is converted to CP932 and measured before its PageState
 * record changes, and converted back on reading. Record numbers out of range write nothing and
 * read as an empty name.
 */
#include "script/play/page_state.h"

#include <cstring>

#include "lib/text.h"
#include "script/state/game_state.h"
#include "script/textscript/script_error.h"

namespace nesu {

void RequireNameFits(std::u16string_view name, size_t max_units, int line) {
    if (name.size() > max_units) throw TextScript::ScriptError2(line, kNameTooLong, name);
}

std::string RequireCp932NameFits(std::u16string_view name, size_t max_bytes, int line) {
    std::string bytes = Utf16ToCp932(name);
    // Bytes count, not characters: 16 two-byte kana take 32 and fail a limit of 30.
    if (bytes.size() > max_bytes) throw TextScript::ScriptError2(line, kNameTooLong, name);
    return bytes;
}

void SetPageState(int record, int kind, std::u16string_view name, int line) {
    if (record < 0 || record >= PAGE_RECORD_COUNT) return;
    const std::string bytes = RequireCp932NameFits(name, kPageStateNameBytes, line);
    PAGESTATE& p = PageState[record];
    p.kind = static_cast<uint8_t>(kind);
    // Clearing the whole field leaves no tail of a longer earlier name behind the new one.
    std::memset(p.name, 0, sizeof p.name);
    std::memcpy(p.name, bytes.data(), bytes.size());
}

void SetPageStateKind(int record, int kind) {
    if (record < 0 || record >= PAGE_RECORD_COUNT) return;
    PageState[record].kind = static_cast<uint8_t>(kind);
}

std::u16string PageStateName(int record) {
    if (record < 0 || record >= PAGE_RECORD_COUNT) return {};
    const PAGESTATE& p = PageState[record];
    // The search stops at the field's end, so a name without a zero is read whole.
    const void* end = std::memchr(p.name, 0, sizeof p.name);
    const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - p.name) : sizeof p.name;
    return Cp932ToUtf16(std::string_view(p.name, n));
}

}  // namespace nesu
