// UTF-16 text, CP932 and UTF-8 conversion, and ASCII case folding.
//
// Inside the program text is UTF-16 (char16_t). Scenario scripts, the
// layout file, archive names and the names stored in saves are CP932 (the
// "Shift-JIS" / "ANSI" code page of the data). Conversion from CP932 never
// fails: a lead byte (0x81-0x9F, 0xE0-0xFC) always takes the next byte as
// its pair, and anything that does not decode becomes kReplacementChar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nesu {

// The one character that an undecodable CP932 byte or pair becomes
// (KATAKANA MIDDLE DOT, what the data's code page gives for them).
inline constexpr char16_t kReplacementChar = u'\u30FB';

constexpr bool IsCp932LeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// CP932 -> UTF-16. Every byte of the input is converted, NUL bytes too.
std::u16string Cp932ToUtf16(std::string_view bytes);
// Same, appending to out.
void AppendCp932ToUtf16(std::u16string& out, std::string_view bytes);
// UTF-16 -> CP932; a character without a CP932 form becomes '?'.
std::string Utf16ToCp932(std::u16string_view text);
// UTF-8 -> UTF-16; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 -> UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Whether bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Converts CP932 bytes as the data's code-page service does: src_bytes < 0
// means NUL-terminated (the terminator is converted and counted);
// dst_chars == 0 asks for the number of units needed. Returns the number of
// units written (or needed), 0 when dst is too small.
int AnsiToWide(char16_t* dst, int dst_chars, const char* src, int src_bytes);

// ASCII case folding, used for every case-blind name comparison of the
// system (labels, variables, archive members, settings keys). Only the 26
// ASCII letters fold; full-width Latin letters and all other characters are
// compared as they are.
constexpr char16_t ToUpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
constexpr char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
constexpr char16_t ToLowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
constexpr char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
void ToUpperAsciiInPlace(std::u16string& s);
void ToUpperAsciiInPlace(std::string& s);
int CompareNoCase(std::u16string_view a, std::u16string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return CompareNoCase(a, b) == 0; }
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

// UTF-16 code points. EncodeUtf16 writes one or two units and returns how
// many. DecodeUtf16 reads one code point from at most `units` units
// (negative = unbounded, i.e. up to and including a terminator) and returns
// the position after it, or nullptr when units leaves no room. A high
// surrogate pairs only with a following low surrogate; otherwise it stands
// for itself, so decoding never steps over a terminator.
int EncodeUtf16(char16_t out[2], uint32_t code_point);
const char16_t* DecodeUtf16(const char16_t* text, int units, uint32_t* code_point);

// Width of a NUL-terminated text in half-width cells: code points below 256
// and half-width katakana (U+FF61..U+FF9F) count 1, all others 2.
int GetDisplayWidth(const char16_t* text);
int GetDisplayWidth(std::u16string_view text);

// Length of a NUL-terminated UTF-16 string.
size_t StrLen16(const char16_t* s);
// Copies src into dst (capacity units, terminator included), cutting it to
// capacity - 1 units. Returns the number of units copied.
size_t CopyString(char16_t* dst, size_t capacity, std::u16string_view src);

}  // namespace nesu
