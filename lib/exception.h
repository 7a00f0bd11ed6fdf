// The engine's error exception, thrown by value.
//
// It carries the source name and line of the throw site, a pointer the
// thrower may attach, a formatted message and a type: 0 for an error that
// is reported, 1 for the quiet quit that never is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/format.h"
#include "lib/report_sites.h"
#include "lib/text.h"

namespace nesu {

inline constexpr int32_t kExceptionError = 0;
inline constexpr int32_t kExceptionQuit = 1;

template <class Char>
class ExceptionHandleT;

template <>
class ExceptionHandleT<char16_t> {
public:
    static constexpr size_t kSourceCapacity = 256;
    static constexpr size_t kMessageCapacity = 256;

    char16_t source[kSourceCapacity] = {};
    int32_t line = 0;
    void* ptr = nullptr;
    char16_t message[kMessageCapacity] = {};
    int32_t type = 0;

    // Copies the source name (at most 255 units) and stores the line.
    ExceptionHandleT& SetSource(std::u16string_view src, int source_line) {
        CopyString(source, kSourceCapacity, src);
        line = source_line;
        return *this;
    }

    // Stores type and pointer, formats the message (at most 255 units) and
    // returns a copy of the object as it then stands.
    template <class... A>
    ExceptionHandleT Format(int32_t exception_type, void* pointer, std::u16string_view format, const A&... args) {
        type = exception_type;
        ptr = pointer;
        FormatTo(message, kMessageCapacity, format, args...);
        return *this;
    }

    // Empties source and message; line, pointer and type stay.
    void Clear() {
        source[0] = 0;
        message[0] = 0;
    }

    std::u16string_view source_view() const { return {source, StrLen16(source)}; }
    std::u16string_view message_view() const { return {message, StrLen16(message)}; }
};

using ExceptionHandle = ExceptionHandleT<char16_t>;

// Builds an exception the way every throw site does: source and line, then
// type, a null pointer and the formatted message.
template <class... A>
ExceptionHandle MakeException(std::u16string_view source, int line, int32_t type, std::u16string_view format,
                              const A&... args) {
    ExceptionHandle e;
    return e.SetSource(source, line).Format(type, nullptr, format, args...);
}

// The same for a report whose source and line are set by hand
// (lib/report_sites.h).
template <class... A>
ExceptionHandle MakeException(const ReportSite& site, int32_t type, std::u16string_view format, const A&... args) {
    return MakeException(site.source, site.line, type, format, args...);
}

// The message-box form of an exception report:
// "Type: %d\r\nSource: %s\r\nLine: %d\r\nPtr: %p\r\nMessage: %s".
std::u16string FormatExceptionBoxText(const ExceptionHandle& e);
// The debug-output form: six DebugPrintf lines ("Exception Error:\n",
// "    Type: %d\n", "  Source: %s\n", "    Line: %d\n", "     Ptr: %p\n",
// " Message: %s\n").
void WriteExceptionReport(const ExceptionHandle& e);

}  // namespace nesu
