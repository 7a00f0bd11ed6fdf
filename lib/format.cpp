/*
 * Expands printf-style format strings into UTF-16 text, reading an argument by the kind recorded
 * in it and not by what the format claims. Both public entry points go through FormatImpl, which
 * scans the format once, gathers a Conversion for a % sequence and hands it to FormatOne with its
 * letter and the next argument. FormatOne renders the value and puts it into the one Sink of the
 * run, which enforces the output limit. Arguments are consumed strictly left to right, so a step
 * that takes one too many or too few shifts the conversions after it.
 */
#include "lib/format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lib/text.h"

namespace nesu {

// The kind tells which union member holds the value, so it has to be tested before a member is
// read. Strings and pointers give their address.
int64_t FormatArg::AsSigned() const {
    switch (kind_) {
        case Kind::Signed: return i_;
        case Kind::Unsigned: return static_cast<int64_t>(u_);
        // Converting a double outside the range of int64_t is undefined in C++, so NaN, infinities
        // and magnitudes from 9.2e18 up (just under 2^63) become 0. Other values lose their
        // fraction: 3.7 gives 3.
        case Kind::Double: return std::isfinite(d_) && std::fabs(d_) < 9.2e18 ? static_cast<int64_t>(d_) : 0;
        default: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p_));
    }
}

uint64_t FormatArg::AsUnsigned() const {
    switch (kind_) {
        case Kind::Signed: return static_cast<uint64_t>(i_);
        case Kind::Unsigned: return u_;
        // Going through AsSigned reuses its range check and lets a negative value wrap: -1.0
        // becomes 2^64 - 1.
        case Kind::Double: return static_cast<uint64_t>(AsSigned());
        default: return reinterpret_cast<uintptr_t>(p_);
    }
}

double FormatArg::AsDouble() const {
    switch (kind_) {
        case Kind::Signed: return static_cast<double>(i_);
        case Kind::Unsigned: return static_cast<double>(u_);
        case Kind::Double: return d_;
        // Strings and pointers have no numeric reading here, so %f of a string prints 0.000000.
        default: return 0.0;
    }
}

namespace {

// Collects output up to a limit; everything past it is counted but dropped.
class Sink {
public:
    explicit Sink(size_t limit) : limit_(limit) {}
    void Put(char16_t c) {
        if (out_.size() < limit_) out_.push_back(c);
    }
    void Put(std::u16string_view s) {
        for (char16_t c : s) Put(c);
    }
    // Stops as soon as the limit is reached, so a huge n costs no more than the room left.
    void Repeat(char16_t c, size_t n) {
        for (size_t i = 0; i < n && out_.size() < limit_; ++i) out_.push_back(c);
    }
    // Lets FormatImpl stop scanning once nothing more can be stored.
    bool Full() const { return out_.size() >= limit_; }
    std::u16string& str() { return out_; }

private:
    size_t limit_;
    std::u16string out_;
};

// One conversion of a format: its flags, width, precision and size prefix.
// The letter that ends it ('d', 's', ...) travels beside it.
struct Conversion {
    bool left = false, zero = false, plus = false, space = false, alt = false;
    int width = 0;
    // -1 means that no precision was given, which differs from 0: "%.0s" prints nothing, "%s" the
    // whole string.
    int precision = -1;
    enum { None, Short, Long, LongLong } size = None;
    bool narrow = false;  // 'h' on a string or character: narrow text
    bool wide = false;    // 'l'/'w' on a string or character: UTF-16 text
};

// Widths and precisions beyond this are treated as this; no message needs more.
constexpr int kMaxWidth = 4096;

// Fills body and prefix up to the width; text already that long is never cut. The prefix is a sign
// or a base mark and is kept apart from the body so that zeros can go between them.
void Pad(Sink& sink, const Conversion& conversion, std::u16string_view body, std::u16string_view prefix = {},
         bool numeric = false) {
    size_t len = body.size() + prefix.size();
    size_t width = static_cast<size_t>(conversion.width);
    // Tested before subtracting because size_t would wrap when the text is wider than the field.
    size_t fill = width > len ? width - len : 0;
    if (conversion.left) {
        sink.Put(prefix);
        sink.Put(body);
        sink.Repeat(u' ', fill);
    } else if (conversion.zero && numeric) {
        // With width 5, prefix "-" and body "42" the length is 3 and the fill 2, which gives
        // "-0042".
        sink.Put(prefix);
        sink.Repeat(u'0', fill);
        sink.Put(body);
    } else {
        sink.Repeat(u' ', fill);
        sink.Put(prefix);
        sink.Put(body);
    }
}

std::u16string Digits(uint64_t v, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The longest case is a 64-bit value in base 8, which takes 22 digits.
    char16_t tmp[32];
    int n = 0;
    // Digits come out lowest first and are reversed below. Testing after the first round makes 0
    // give "0" instead of an empty string.
    do {
        tmp[n++] = static_cast<char16_t>(set[v % base]);
        v /= base;
    } while (v != 0);
    std::u16string s;
    while (n > 0) s.push_back(tmp[--n]);
    return s;
}

// Text for %s, and for %c given a string. The kind of the argument decides how its memory is read.
// A negative precision means no limit, and "(null)" is returned whole whatever the precision.
std::u16string StringOf(const FormatArg& a, bool want_narrow, int precision) {
    std::u16string s;
    size_t max = precision >= 0 ? static_cast<size_t>(precision) : SIZE_MAX;
    switch (a.kind()) {
        case FormatArg::Kind::Str16: {
            const auto* p = static_cast<const char16_t*>(a.pointer());
            if (!p) return u"(null)";
            // Without a stored length the string is measured to its terminator before the
            // precision is applied, so it must be terminated even under "%.3s".
            size_t n = a.length() == FormatArg::kNulTerminated ? StrLen16(p) : a.length();
            s.assign(p, n < max ? n : max);
            return s;
        }
        case FormatArg::Kind::Str8: {
            const auto* p = static_cast<const char*>(a.pointer());
            if (!p) return u"(null)";
            size_t n = a.length() == FormatArg::kNulTerminated ? std::strlen(p) : a.length();
            // Precision counts bytes of a narrow string.
            if (n > max) n = max;
            // The cut was made on the bytes before the conversion, so it can fall inside a
            // two-byte CP932 character.
            s = Cp932ToUtf16(std::string_view(p, n));
            return s;
        }
        default:
            (void)want_narrow;
            // A number given for a string: print it as a number.
            if (a.kind() == FormatArg::Kind::Pointer && a.pointer() == nullptr) return u"(null)";
            if (a.kind() == FormatArg::Kind::Signed) {
                int64_t v = a.AsSigned();
                // Negating as unsigned keeps the lowest int64_t value defined: its magnitude,
                // 2^63, does not fit the signed type.
                s = Digits(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), 10, false);
                if (v < 0) s.insert(s.begin(), u'-');
                return s;
            }
            return Digits(a.AsUnsigned(), 10, false);
    }
}

// Renders one argument into the sink. The conversion is changed on the way (zero is cleared when a
// precision rules it out), so it must not be reused for another argument.
void FormatOne(Sink& sink, char16_t letter, Conversion& conversion, const FormatArg* arg) {
    static const FormatArg kNone(0);
    const FormatArg& a = arg ? *arg : kNone;
    if (!arg && letter != u'%') return;  // a missing argument prints nothing
    switch (letter) {
        case u's':
        case u'S': {
            bool narrow = conversion.narrow || (letter == u'S' && !conversion.wide);
            Pad(sink, conversion, StringOf(a, narrow, conversion.precision));
            return;
        }
        case u'c':
        case u'C': {
            char16_t c;
            bool narrow = conversion.narrow || (letter == u'C' && !conversion.wide);
            if (a.kind() == FormatArg::Kind::Str16 || a.kind() == FormatArg::Kind::Str8) {
                // A string given for %c prints its first character; an empty one yields a zero
                // unit that still takes a place in the output.
                std::u16string s = StringOf(a, narrow, 1);
                c = s.empty() ? u'\0' : s[0];
            } else if (narrow) {
                // Only the low byte counts, and it is converted on its own; when the conversion
                // yields nothing, the replacement character stands in.
                char b = static_cast<char>(a.AsUnsigned() & 0xFF);
                std::u16string s = Cp932ToUtf16(std::string_view(&b, 1));
                c = s.empty() ? kReplacementChar : s[0];
            } else {
                c = static_cast<char16_t>(a.AsUnsigned() & 0xFFFF);
            }
            Pad(sink, conversion, std::u16string_view(&c, 1));
            return;
        }
        case u'd':
        case u'i': {
            int64_t v = a.AsSigned();
            if (conversion.size == Conversion::Short) v = static_cast<int16_t>(v);
            else if (conversion.size == Conversion::None || conversion.size == Conversion::Long) {
                // Without a 64-bit size prefix only the low 32 bits count. An unsigned 4294967295
                // prints as -1, and a signed 5000000000 as 705032704.
                if (a.kind() != FormatArg::Kind::Signed || v < INT32_MIN || v > INT32_MAX)
                    v = static_cast<int32_t>(static_cast<uint32_t>(v));
            }
            uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            std::u16string body = Digits(mag, 10, false);
            if (conversion.precision >= 0) {
                size_t p = static_cast<size_t>(conversion.precision);
                // An explicit precision of 0 prints the value 0 as no digits at all; the sign
                // prefix and the padding still apply.
                if (conversion.precision == 0 && mag == 0) body.clear();
                while (body.size() < p) body.insert(body.begin(), u'0');
                // A precision turns zero padding off, as in C: "%05.3d" of 7 gives two spaces and
                // "007".
                conversion.zero = false;
            }
            std::u16string_view prefix = v < 0 ? u"-" : conversion.plus ? u"+" : conversion.space ? u" " : u"";
            Pad(sink, conversion, body, prefix, true);
            return;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            uint64_t v = a.AsUnsigned();
            // Masking drops the sign extension of negative arguments: -1 under %x prints ffffffff,
            // under %hx ffff, and under %llx sixteen f's.
            if (conversion.size == Conversion::Short) v &= 0xFFFF;
            else if (conversion.size != Conversion::LongLong) v &= 0xFFFFFFFFu;
            unsigned base = letter == u'u' ? 10 : letter == u'o' ? 8 : 16;
            std::u16string body = Digits(v, base, letter == u'X');
            if (conversion.precision >= 0) {
                size_t p = static_cast<size_t>(conversion.precision);
                if (conversion.precision == 0 && v == 0) body.clear();
                while (body.size() < p) body.insert(body.begin(), u'0');
                conversion.zero = false;
            }
            std::u16string_view prefix;
            // Zero gets no base mark, so "%#x" of 0 prints just "0".
            if (conversion.alt && v != 0)
                prefix = letter == u'x' ? u"0x" : letter == u'X' ? u"0X" : letter == u'o' ? u"0" : u"";
            Pad(sink, conversion, body, prefix, true);
            return;
        }
        case u'p': {
            // One fixed style: 16 upper-case hexadecimal digits.
            uint64_t v = reinterpret_cast<uintptr_t>(a.kind() == FormatArg::Kind::Pointer ||
                                                             a.kind() == FormatArg::Kind::Str16 ||
                                                             a.kind() == FormatArg::Kind::Str8
                                                         ? a.pointer()
                                                         : nullptr);
            // Integers print their full 64-bit value; a double keeps the 0 set above.
            if (a.kind() == FormatArg::Kind::Signed || a.kind() == FormatArg::Kind::Unsigned) v = a.AsUnsigned();
            std::u16string body = Digits(v, 16, true);
            while (body.size() < 16) body.insert(body.begin(), u'0');
            conversion.zero = false;
            Pad(sink, conversion, body);
            return;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G': {
            // Rebuilds a narrow format for snprintf, with width and precision passed as arguments.
            // At its longest it has a percent sign, five flags, "*.*", the letter and the
            // terminator, 11 characters in all.
            char fmt[16];
            char* f = fmt;
            *f++ = '%';
            if (conversion.left) *f++ = '-';
            if (conversion.plus) *f++ = '+';
            if (conversion.space) *f++ = ' ';
            if (conversion.alt) *f++ = '#';
            if (conversion.zero) *f++ = '0';
            *f++ = '*';
            *f++ = '.';
            *f++ = '*';
            *f++ = static_cast<char>(letter);
            *f = 0;
            char buf[512];
            const int precision = conversion.precision < 0 ? 6 : conversion.precision;
            int n = std::snprintf(buf, sizeof buf, fmt, conversion.width, precision, a.AsDouble());
            if (n < 0) return;
            // snprintf returns the length the full text would have, which can exceed buf, so the
            // copy is held to the 511 characters stored.
            size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
            for (size_t i = 0; i < len; ++i) sink.Put(static_cast<char16_t>(static_cast<uint8_t>(buf[i])));
            return;
        }
        default: return;
    }
}

}  // namespace

// Scans the format and returns at most limit units. It ends when the format or the room runs out;
// a conversion cut off by the end of the format prints nothing.
static std::u16string FormatImpl(std::u16string_view fmt, const FormatArg* args, size_t count, size_t limit) {
    Sink sink(limit);
    size_t next = 0;
    // Gives the next argument, or null once they are used up. A conversion takes up to three, in
    // the order width, precision, value.
    auto take = [&]() -> const FormatArg* { return next < count ? &args[next++] : (next++, nullptr); };
    size_t i = 0;
    while (i < fmt.size() && !sink.Full()) {
        char16_t c = fmt[i++];
        if (c != u'%') {
            sink.Put(c);
            continue;
        }
        if (i >= fmt.size()) break;
        if (fmt[i] == u'%') {
            sink.Put(u'%');
            ++i;
            continue;
        }
        Conversion conversion;
        for (; i < fmt.size(); ++i) {
            char16_t f = fmt[i];
            if (f == u'-') conversion.left = true;
            else if (f == u'0') conversion.zero = true;
            else if (f == u'+') conversion.plus = true;
            else if (f == u' ') conversion.space = true;
            else if (f == u'#') conversion.alt = true;
            else break;
        }
        if (i < fmt.size() && fmt[i] == u'*') {
            ++i;
            const FormatArg* w = take();
            int64_t v = w ? w->AsSigned() : 0;
            // A negative width from an argument means left alignment: -8 acts like "%-8".
            if (v < 0) {
                conversion.left = true;
                v = -v;
            }
            conversion.width = static_cast<int>(v > kMaxWidth ? kMaxWidth : v);
        } else {
            while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') {
                conversion.width = conversion.width * 10 + (fmt[i++] - u'0');
                // Clamping after each digit keeps the next multiplication by ten far from
                // overflowing an int.
                if (conversion.width > kMaxWidth) conversion.width = kMaxWidth;
            }
        }
        if (i < fmt.size() && fmt[i] == u'.') {
            ++i;
            // A dot with no digits after it means precision 0.
            conversion.precision = 0;
            if (i < fmt.size() && fmt[i] == u'*') {
                ++i;
                const FormatArg* p = take();
                int64_t v = p ? p->AsSigned() : 0;
                // A negative precision from an argument counts as none given.
                conversion.precision = v < 0 ? -1 : static_cast<int>(v > kMaxWidth ? kMaxWidth : v);
            } else {
                while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') {
                    conversion.precision = conversion.precision * 10 + (fmt[i++] - u'0');
                    if (conversion.precision > kMaxWidth) conversion.precision = kMaxWidth;
                }
            }
        }
        // Size prefixes: h, hh, l, ll, w, I64, I32, I.
        while (i < fmt.size()) {
            char16_t m = fmt[i];
            if (m == u'h') {
                conversion.size = Conversion::Short;
                conversion.narrow = true;
                ++i;
            } else if (m == u'l') {
                // A second l raises Long to LongLong, which is how "ll" is recognised.
                conversion.size = conversion.size == Conversion::Long ? Conversion::LongLong : Conversion::Long;
                conversion.wide = true;
                ++i;
            } else if (m == u'w') {
                conversion.wide = true;
                ++i;
            } else if (m == u'I') {
                ++i;
                // i is at most fmt.size() here, where substr gives an empty view instead of
                // throwing, so a format may end right after the I.
                if (fmt.substr(i, 2) == u"64") {
                    conversion.size = Conversion::LongLong;
                    i += 2;
                } else if (fmt.substr(i, 2) == u"32") {
                    conversion.size = Conversion::Long;
                    i += 2;
                } else {
                    conversion.size = Conversion::LongLong;
                }
            } else if (m == u'z' || m == u'j' || m == u't' || m == u'L') {
                conversion.size = Conversion::LongLong;
                ++i;
            } else {
                break;
            }
        }
        // Left alignment overrides zero padding. This waits until the width is known, because a
        // negative one from an argument also sets left.
        if (conversion.left) conversion.zero = false;
        if (i >= fmt.size()) break;
        char16_t letter = fmt[i++];
        switch (letter) {
            case u's': case u'S': case u'c': case u'C': case u'd': case u'i': case u'u':
            case u'x': case u'X': case u'o': case u'p': case u'f': case u'F': case u'e':
            case u'E': case u'g': case u'G':
                FormatOne(sink, letter, conversion, take());
                break;
            case u'n':
                // The argument is still consumed, so that the conversions after it keep theirs.
                take();  // never written through
                break;
            default:
                // Unknown conversion: printed as it stands.
                sink.Put(u'%');
                // Flags, width and size prefixes already read are not printed, and no value is
                // taken: "%5y" gives "%y".
                sink.Put(letter);
                break;
        }
    }
    // The sink ends here, so its string is moved out; str() returns a reference, which would
    // otherwise be copied.
    return std::move(sink.str());
}

size_t FormatArgs(char16_t* buf, size_t capacity, std::u16string_view format, const FormatArg* args,
                  size_t count) {
    // Must come before capacity - 1 below, which would wrap to a huge limit for 0.
    if (capacity == 0 || buf == nullptr) return 0;
    // One unit is held back for the terminator, so a capacity of 1 yields an empty string.
    std::u16string s = FormatImpl(format, args, count, capacity - 1);
    std::memcpy(buf, s.data(), s.size() * sizeof(char16_t));
    buf[s.size()] = 0;
    return s.size();
}

std::u16string FormatArgsToString(std::u16string_view format, const FormatArg* args, size_t count) {
    // The limit is 16777216 units; longer output is cut there without notice.
    return FormatImpl(format, args, count, size_t(1) << 24);
}

}  // namespace nesu
