// Bounded printf-style formatting of UTF-16 text.
//
// The format strings of the system follow the wide-printf conventions of
// its original platform: %s is a UTF-16 string, %hs (or %S) a narrow CP932
// string, %ls/%ws UTF-16 again. Arguments are type-checked at run time: a
// conversion whose argument has another kind prints a sensible rendering of
// that argument instead of reading garbage, and missing arguments print
// nothing. Output is always truncated to the buffer and terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace nesu {

class FormatArg {
public:
    enum class Kind : uint8_t { Signed, Unsigned, Double, Str16, Str8, Pointer };

    template <class T>
        requires(std::is_integral_v<T> || std::is_enum_v<T>)
    FormatArg(T v) {  // NOLINT(google-explicit-constructor)
        if constexpr (std::is_enum_v<T>) {
            kind_ = Kind::Signed;
            i_ = static_cast<int64_t>(v);
        } else if constexpr (std::is_same_v<T, bool>) {
            kind_ = Kind::Signed;
            i_ = v ? 1 : 0;
        } else if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Signed;
            i_ = v;
        } else {
            kind_ = Kind::Unsigned;
            u_ = v;
        }
    }
    FormatArg(double v) : kind_(Kind::Double), d_(v) {}  // NOLINT
    FormatArg(float v) : kind_(Kind::Double), d_(v) {}   // NOLINT
    FormatArg(const char16_t* s) : kind_(Kind::Str16), p_(s), len_(kNulTerminated) {}  // NOLINT
    FormatArg(char16_t* s) : FormatArg(static_cast<const char16_t*>(s)) {}             // NOLINT
    FormatArg(const char* s) : kind_(Kind::Str8), p_(s), len_(kNulTerminated) {}       // NOLINT
    FormatArg(char* s) : FormatArg(static_cast<const char*>(s)) {}                     // NOLINT
    FormatArg(std::u16string_view s) : kind_(Kind::Str16), p_(s.data()), len_(s.size()) {}  // NOLINT
    FormatArg(const std::u16string& s) : FormatArg(std::u16string_view(s)) {}              // NOLINT
    FormatArg(std::string_view s) : kind_(Kind::Str8), p_(s.data()), len_(s.size()) {}      // NOLINT
    FormatArg(const std::string& s) : FormatArg(std::string_view(s)) {}                    // NOLINT
    template <class T>
        requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, char16_t>)
    FormatArg(T* p) : kind_(Kind::Pointer), p_(p) {}  // NOLINT
    FormatArg(std::nullptr_t) : kind_(Kind::Pointer), p_(nullptr) {}  // NOLINT

    Kind kind() const { return kind_; }
    int64_t AsSigned() const;
    uint64_t AsUnsigned() const;
    double AsDouble() const;
    const void* pointer() const { return p_; }
    // Length of a string argument, or kNulTerminated.
    size_t length() const { return len_; }

    static constexpr size_t kNulTerminated = SIZE_MAX;

private:
    Kind kind_;
    union {
        int64_t i_;
        uint64_t u_;
        double d_;
        const void* p_;
    };
    size_t len_ = 0;
};

// Formats into buf (capacity units including the terminator). Returns the
// number of units written, without the terminator. A capacity of 0 writes
// nothing. Output longer than capacity - 1 is cut.
size_t FormatArgs(char16_t* buf, size_t capacity, std::u16string_view format,
                  const FormatArg* args, size_t count);

// Unbounded form (still guarded against runaway widths).
std::u16string FormatArgsToString(std::u16string_view format, const FormatArg* args, size_t count);

template <class... A>
size_t FormatTo(char16_t* buf, size_t capacity, std::u16string_view format, const A&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatArgs(buf, capacity, format, list, sizeof...(A));
}

template <class... A>
std::u16string Format(std::u16string_view format, const A&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatArgsToString(format, list, sizeof...(A));
}

// The system's plain wide formatter: formats into the caller's buffer of
// `capacity` units and returns the number of units written.
template <class... A>
int FormatString(char16_t* buf, size_t capacity, std::u16string_view format, const A&... args) {
    return static_cast<int>(FormatTo(buf, capacity, format, args...));
}

}  // namespace nesu
