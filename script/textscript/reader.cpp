// The byte reader shared by the compiler and the IV table loader.
#include "lib/debug.h"
#include "script/textscript/script_state.h"

namespace nesu::TextScript {
namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsWordChar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '@';
}

template <class Pred>
bool ReadRun(ScriptStateGroup& g, uint8_t* buffer, Pred pred) {
    size_t n = 0;
    bool fits = true;
    int c;
    while (pred(c = g.GetChar())) {
        if (n + 1 < ScriptStateGroup::kTokenCapacity) {
            buffer[n++] = static_cast<uint8_t>(c);
        } else {
            fits = false;
        }
    }
    g.UngetChar(c);
    buffer[n] = 0;
    return fits;
}

void Widen(const uint8_t* bytes, char16_t* out) {
    size_t i = 0;
    for (; bytes[i]; ++i) out[i] = bytes[i];
    out[i] = 0;
}

}  // namespace

void ScriptStateGroup::StartReading(const uint8_t* text, size_t length) {
    m_pText = text;
    m_pReadPos = text;
    m_pTextEnd = text + length;
    if (length > 0 && text[0] == 0) {
        // A header of 128 bytes; a shorter text of this kind is empty.
        m_pReadPos = length >= kHeaderBytes ? text + kHeaderBytes : m_pTextEnd;
    }
    m_nPushBack = 0;
    m_nLine = 1;
}

void ScriptStateGroup::PushBackOverflow() {
    // The lexer and the loader never push back more than two bytes.
    NESU_ASSERT(m_nPushBack < 2);
}

void ScriptStateGroup::SkipBlanks() {
    int c;
    do c = GetChar();
    while (c == ' ' || c == '\t');
    UngetChar(c);
}

void ScriptStateGroup::SkipBlanksAndNewlines() {
    int c;
    do c = GetChar();
    while (c == ' ' || c == '\t' || c == '\n');
    UngetChar(c);
}

void ScriptStateGroup::SkipLine() {
    int c;
    do c = GetChar();
    while (c != '\n' && c != 0);
    if (c == 0) UngetChar(c);
}

bool ScriptStateGroup::ReadDigits(uint8_t* buffer) { return ReadRun(*this, buffer, IsDigit); }

bool ScriptStateGroup::ReadWord(uint8_t* buffer) { return ReadRun(*this, buffer, IsWordChar); }

int ScriptStateGroup::GetCharSkipComment() {
    int c = GetChar();
    if (c != '/') return c;
    int d = GetChar();
    if (d != '/') {
        UngetChar(d);
        return '/';
    }
    do c = GetChar();
    while (c != '\n' && c != 0);
    UngetChar(c);
    return GetChar();
}

bool ScriptStateGroup::ReadNumberToken(char16_t* buffer) {
    uint8_t bytes[kTokenCapacity];
    bool fits = ReadDigits(bytes);
    Widen(bytes, buffer);  // digits are ASCII: widening is the conversion
    return fits;
}

bool ScriptStateGroup::ReadWordToken(char16_t* buffer) {
    uint8_t bytes[kTokenCapacity];
    bool fits = ReadWord(bytes);
    Widen(bytes, buffer);  // word characters are ASCII
    return fits;
}

}  // namespace nesu::TextScript
