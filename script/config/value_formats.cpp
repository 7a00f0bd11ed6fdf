/*
 * Scans attribute text by moving an index over it: the helpers skip blanks and read a number, and
 * the public functions combine them. The index advances past a number only when one was read.
 */
#include "script/config/value_formats.h"

#include <climits>
#include <cstdint>

namespace nesu {
namespace {

// The blanks of the C library's wide classification in the C locale.
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

void SkipBlanks(std::u16string_view text, size_t& i) {
    while (i < text.size() && IsBlank(text[i])) ++i;
}

// An optional sign and at least one digit from i; false (i unchanged)
// when there is no digit.
bool ReadNumber(std::u16string_view text, size_t& i, int& out) {
    // Works on a copy of i so that a lone sign, as in "-x", consumes nothing.
    size_t j = i;
    bool negative = false;
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) negative = text[j++] == u'-';
    if (j >= text.size() || !IsDigit(text[j])) return false;
    int64_t value = 0;
    // Once value passes INT_MAX + 1 further digits are consumed but not added, which keeps the
    // 64-bit sum from overflowing. The limit is one above INT_MAX so that -2147483648 reads
    // exactly.
    for (; j < text.size() && IsDigit(text[j]); ++j)
        if (value <= int64_t{INT_MAX} + 1) value = value * 10 + (text[j] - u'0');
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    out = static_cast<int>(value);
    i = j;
    return true;
}

}  // namespace

int ScanIntList(std::u16string_view text, int* fields, int count) {
    size_t i = 0;
    for (int n = 0; n < count; ++n) {
        if (n > 0) {
            if (i >= text.size() || text[i] != u',') return n;
            ++i;
        }
        SkipBlanks(text, i);
        // "10, -5,x" with count 3 stores 10 and -5, then returns 2 with the third field untouched.
        if (!ReadNumber(text, i, fields[n])) return n;
    }
    return count;
}

int ReadDecimal(std::u16string_view text) {
    size_t i = 0;
    SkipBlanks(text, i);
    int value = 0;
    return ReadNumber(text, i, value) ? value : 0;
}

std::u16string ScanWord(std::u16string_view text) {
    size_t i = 0;
    SkipBlanks(text, i);
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    return std::u16string(text.substr(i, end - i));
}

std::vector<std::u16string> SplitComma(std::u16string_view text) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(u',', start);
        if (comma == std::u16string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, comma - start));
        // After a trailing comma start equals the text's length; find then reports no comma and
        // substr gives the last, empty part.
        start = comma + 1;
    }
}

}  // namespace nesu
