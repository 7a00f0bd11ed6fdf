/*
 * Converts text between CP932, UTF-8 and UTF-16, and measures, compares and copies it. Text that
 * is not plain ASCII goes to or from CP932 through a per-thread iconv descriptor, in loops that
 * replace what cannot be converted and carry on behind it. UTF-8 is decoded by hand in one routine
 * that serves both conversion and validation. AnsiToWide builds on the CP932 decoder, and
 * GetDisplayWidth steps through text with DecodeUtf16.
 */
#include "lib/text.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace nesu {
namespace {

// One iconv descriptor per thread and direction; iconv_t is not safe to share.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        // A failed iconv_open leaves the handle at -1, which must not be passed to iconv_close.
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        return cd_;
    }

private:
    iconv_t cd_;
};

Converter& FromCp932() {
    // Built on the first call in each thread and closed when that thread ends.
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}
Converter& ToCp932() {
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}

// Decodes one character by the lead-byte rule when iconv stopped at it.
size_t BadSequenceLength(const uint8_t* p, size_t left) {
    // Needs at least one byte at p. A lead byte takes the next byte with it; a lead byte at the
    // very end counts alone.
    if (IsCp932LeadByte(p[0]) && left >= 2) return 2;
    return 1;
}

template <class Unit>
bool AllAscii(const Unit* p, size_t n) {
    // Empty input counts as ASCII, so both CP932 directions finish early on it and never reach the
    // converter.
    for (size_t i = 0; i < n; ++i)
        if (static_cast<uint32_t>(p[i]) >= 0x80) return false;
    return true;
}

}  // namespace

void AppendCp932ToUtf16(std::u16string& out, std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t left = bytes.size();
    // CP932 keeps the 128 ASCII codes as they are: such text needs no
    // converter (names of variables and slots mostly are).
    if (AllAscii(p, left)) {
        out.append(p, p + left);
        return;
    }
    Converter& conv = FromCp932();
    if (!conv.ok()) {  // no converter: keep ASCII, replace the rest
        for (size_t i = 0; i < left; ++i) {
            if (p[i] < 0x80) {
                out.push_back(p[i]);
            } else {
                out.push_back(kReplacementChar);
                // Steps over the trail byte so that a pair yields one replacement, not two.
                if (IsCp932LeadByte(p[i]) && i + 1 < left) ++i;
            }
        }
        return;
    }
    iconv_t cd = conv.get();
    // Text already in out stays in front; new units go in from here.
    size_t base = out.size();
    // Every byte gives at most one UTF-16 unit.
    out.resize(base + left);
    char* dst = reinterpret_cast<char*>(out.data() + base);
    // iconv counts bytes, and each reserved unit has two.
    size_t dst_left = left * 2;
    while (left > 0) {
        char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(p));
        size_t r = iconv(cd, &in, &left, &dst, &dst_left);
        // iconv has moved in, left and dst past everything it converted, so after an error p is at
        // the start of the bad sequence.
        p = reinterpret_cast<const uint8_t*>(in);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) break;  // cannot happen: the output was sized for it
        // EILSEQ or EINVAL (an incomplete pair at the end): one replacement
        // for the bad byte or pair, then carry on after it.
        size_t skip = BadSequenceLength(p, left);
        p += skip;
        left -= skip;
        char16_t rep = kReplacementChar;
        // There is always room: the skipped input is at least one byte, and each input byte had
        // one unit reserved.
        std::memcpy(dst, &rep, 2);
        dst += 2;
        dst_left -= 2;
        cd = conv.get();
    }
    // Drops the unused reserve: one ASCII byte and one two-byte character reserve 3 units but fill
    // 2.
    size_t produced = (reinterpret_cast<char16_t*>(dst) - (out.data() + base));
    out.resize(base + produced);
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "UTF-16LE output is taken as native char16_t"
#endif
}

std::u16string Cp932ToUtf16(std::string_view bytes) {
    std::u16string out;
    AppendCp932ToUtf16(out, bytes);
    return out;
}

std::string Utf16ToCp932(std::u16string_view text) {
    if (AllAscii(text.data(), text.size())) return std::string(text.begin(), text.end());
    std::string out;
    Converter& conv = ToCp932();
    if (!conv.ok()) {
        // Works unit by unit, so a surrogate pair gives two question marks here but one in the
        // loop below.
        for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return out;
    }
    iconv_t cd = conv.get();
    // A UTF-16 unit needs at most two CP932 bytes.
    out.resize(text.size() * 2);
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    size_t left = text.size() * 2;
    char* dst = out.data();
    size_t dst_left = out.size();
    while (left > 0) {
        size_t r = iconv(cd, &in, &left, &dst, &dst_left);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) break;
        // Skip the unmappable unit (a surrogate pair as a whole).
        char16_t u;
        std::memcpy(&u, in, 2);
        size_t skip = 2;
        // left is in bytes, so 4 means a second unit exists. A lone surrogate is skipped by
        // itself.
        if (u >= 0xD800 && u <= 0xDBFF && left >= 4) {
            char16_t v;
            std::memcpy(&v, in + 2, 2);
            if (v >= 0xDC00 && v <= 0xDFFF) skip = 4;
        }
        in += skip;
        left -= skip;
        *dst++ = '?';
        --dst_left;
        cd = conv.get();
    }
    out.resize(dst - out.data());
    return out;
}

namespace {

// Decodes UTF-8 into out (when given); returns whether the input was valid.
// Invalid sequences become U+FFFD.
bool DecodeUtf8(std::string_view text, std::u16string* out) {
    bool valid = true;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        uint8_t b = p[i];
        uint32_t cp = 0;
        // Stays 0 for bytes that cannot start a sequence: 80 to C1 and F5 to FF. C0 and C1 could
        // only begin overlong forms, so the overlong test below needs no two-byte case.
        size_t len = 0;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            len = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            len = 4;
        }
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            uint8_t c = p[i + k];
            if ((c & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: E3 81 82 goes 3, then 0xC1, then 0x3042.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            valid = false;
            if (out) out->push_back(u'\uFFFD');
            // Resumes at the next byte that is not a continuation byte, so E3 81 41 gives one
            // U+FFFD and then "A".
            ++i;
            while (i < n && (p[i] & 0xC0) == 0x80) ++i;
            continue;
        }
        if (out) {
            char16_t units[2];
            int m = EncodeUtf16(units, cp);
            out->append(units, m);
        }
        i += len;
    }
    return valid;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no sequence gives more units than it has bytes; four bytes give
    // two units.
    out.reserve(text.size());
    DecodeUtf8(text, &out);
    return out;
}

bool IsValidUtf8(std::string_view text) { return DecodeUtf8(text, nullptr); }

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // An unpaired surrogate has no valid UTF-8 form, so U+FFFD is written in its place.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

int AnsiToWide(char16_t* dst, int dst_chars, const char* src, int src_bytes) {
    if (src == nullptr || dst_chars < 0) return 0;
    // A negative length takes in the terminator, which is then converted and counted: "ab" returns
    // 3. With an explicit length no terminator is added.
    size_t n = src_bytes < 0 ? std::strlen(src) + 1 : static_cast<size_t>(src_bytes);
    if (n == 0) return 0;
    std::u16string w = Cp932ToUtf16(std::string_view(src, n));
    // A capacity of 0 asks for the needed size; dst is not touched.
    if (dst_chars == 0) return static_cast<int>(w.size());
    // A result that does not fit is refused whole, with nothing written, rather than cut.
    if (dst == nullptr || w.size() > static_cast<size_t>(dst_chars)) return 0;
    std::memcpy(dst, w.data(), w.size() * sizeof(char16_t));
    return static_cast<int>(w.size());
}

void ToUpperAsciiInPlace(std::u16string& s) {
    for (char16_t& c : s) c = ToUpperAscii(c);
}
void ToUpperAsciiInPlace(std::string& s) {
    for (char& c : s) c = ToUpperAscii(c);
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t x = ToUpperAscii(a[i]), y = ToUpperAscii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal beginnings the shorter text sorts first: "ab" comes before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        auto x = static_cast<uint8_t>(ToUpperAscii(a[i])), y = static_cast<uint8_t>(ToUpperAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int EncodeUtf16(char16_t out[2], uint32_t cp) {
    if (cp < 0x10000) {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    // 0xD7C0 is 0xD800 - (0x10000 >> 10), which folds in the subtraction of 0x10000: 0x1F600 gives
    // 0xD7C0 + 0x7D = 0xD83D, then 0xDE00. cp must not exceed 0x10FFFF.
    out[0] = static_cast<char16_t>(0xD7C0 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

const char16_t* DecodeUtf16(const char16_t* text, int units, uint32_t* code_point) {
    // A negative count means terminated text. The second unit is read only after a high surrogate,
    // so reading stops at the terminator at the latest.
    int64_t n = units < 0 ? 0x7FFFFFFF : units;
    if (n < 1) return nullptr;
    char16_t u = text[0];
    bool high = u >= 0xD800 && u <= 0xDBFF;
    if (high && n >= 2 && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        if (code_point) *code_point = (static_cast<uint32_t>(u - 0xD7C0) << 10) | (text[1] - 0xDC00u);
        return text + 2;
    }
    // An unpaired surrogate is returned as it is, not replaced.
    if (code_point) *code_point = u;
    return text + 1;
}

int GetDisplayWidth(std::u16string_view text) {
    int width = 0;
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p < end) {
        uint32_t cp = 0;
        p = DecodeUtf16(p, static_cast<int>(end - p), &cp);
        // A zero unit ends the count even inside a longer view.
        if (cp == 0) break;
        // Codes below 256 and the half-width forms FF61 to FF9F take one column, others two: "A"
        // followed by U+3042 is 3 wide.
        width += (cp < 256 || (cp >= 0xFF61 && cp <= 0xFF9F)) ? 1 : 2;
    }
    return width;
}

int GetDisplayWidth(const char16_t* text) {
    if (!text) return 0;
    return GetDisplayWidth(std::u16string_view(text, StrLen16(text)));
}

size_t StrLen16(const char16_t* s) {
    if (!s) return 0;
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

size_t CopyString(char16_t* dst, size_t capacity, std::u16string_view src) {
    if (capacity == 0 || dst == nullptr) return 0;
    // Keeps one unit for the terminator: 5 units into a capacity of 4 copy 3. Capacity 0 has to
    // return earlier, as capacity - 1 would wrap around.
    size_t n = src.size() < capacity - 1 ? src.size() : capacity - 1;
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = 0;
    return n;
}

}  // namespace nesu
