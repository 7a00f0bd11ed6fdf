// Debug output and internal assertions.
//
// DebugPrintf formats a line of at most 127 units and hands it to the debug
// output sink (standard error by default). Tests replace the sink with
// DebugCapture to read what was written.
//
// Internal assertions report the expression, the source and the line and
// then let execution go on: several callers rely on carrying on after one
// (an allocator moving to its next page, an opener returning null).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/format.h"

namespace nesu {

using DebugSink = std::function<void(std::u16string_view text)>;

// Writes text to the current sink.
void DebugOutput(std::u16string_view text);
// Replaces the sink; returns the previous one. An empty sink restores stderr.
DebugSink SetDebugSink(DebugSink sink);

inline constexpr size_t kDebugPrintfCapacity = 128;

template <class... A>
void DebugPrintf(std::u16string_view format, const A&... args) {
    char16_t buf[kDebugPrintfCapacity];
    size_t n = FormatTo(buf, kDebugPrintfCapacity, format, args...);
    DebugOutput(std::u16string_view(buf, n));
}

// Collects debug output while it lives (and passes nothing on).
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    // Every piece written, in order.
    std::vector<std::u16string> pieces() const;
    // All of it joined.
    std::u16string text() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::u16string> pieces_;
    DebugSink previous_;
};

// Holds back the debug output of the thread that makes it, while it lives:
// what that thread writes is kept here, in order, instead of reaching the
// sink (output of other threads goes on as before). Work done on another
// thread keeps its lines this way, so that they can be written
// (ReplayDebugOutput) at the moment the program asks for the work's result,
// or never when it does not. Made and destroyed on the same thread.
class DebugDeferral {
public:
    DebugDeferral();
    ~DebugDeferral();
    DebugDeferral(const DebugDeferral&) = delete;
    DebugDeferral& operator=(const DebugDeferral&) = delete;

    // What was held back so far, in order; the deferral goes on holding.
    std::vector<std::u16string> TakeLines() { return std::move(lines_); }

private:
    std::vector<std::u16string> lines_;
    std::vector<std::u16string>* previous_ = nullptr;
};

// Writes lines kept by a deferral, in order, through DebugOutput.
void ReplayDebugOutput(const std::vector<std::u16string>& lines);

struct AssertionReport {
    std::u16string expression;
    std::u16string source;  // e.g. "fixheap", "lib/combase", "dxdraw/dxsurface"
    int line = 0;
};

using AssertionHandler = std::function<void(const AssertionReport&)>;

// Reports a failed assertion through the handler (by default: a line on the
// debug output) and returns.
void ReportAssertion(const AssertionReport& report);
AssertionHandler SetAssertionHandler(AssertionHandler handler);

// Collects assertion reports while it lives.
class AssertionCapture {
public:
    AssertionCapture();
    ~AssertionCapture();
    AssertionCapture(const AssertionCapture&) = delete;
    AssertionCapture& operator=(const AssertionCapture&) = delete;
    std::vector<AssertionReport> reports() const;
    size_t count() const;

private:
    mutable std::mutex mutex_;
    std::vector<AssertionReport> reports_;
    AssertionHandler previous_;
};

// The path of a source file from its first folder of the project on,
// without the extension ("/x/nesu/dxdraw/surface.cpp" -> "dxdraw/surface").
std::u16string SourceNameFromPath(const char* file);

}  // namespace nesu

// NESU_ASSERT(expr): source and line from this file.
// NESU_ASSERT_AT(expr, u"source", line): the report names the given source
// and line (used where the report's wording is fixed).
#define NESU_ASSERT(expr)                                                                            \
    do {                                                                                             \
        if (!(expr))                                                                                 \
            ::nesu::ReportAssertion({u## #expr, ::nesu::SourceNameFromPath(__FILE__), __LINE__});    \
    } while (0)

#define NESU_ASSERT_AT(expr, source, line)                                    \
    do {                                                                      \
        if (!(expr)) ::nesu::ReportAssertion({u## #expr, source, line});      \
    } while (0)

// Asserts with an explicit expression text (for reports whose text is fixed).
#define NESU_ASSERT_TEXT(cond, text, source, line)                         \
    do {                                                                   \
        if (!(cond)) ::nesu::ReportAssertion({text, source, line});        \
    } while (0)

// The same at a site whose source and line are set by hand: site is an
// entry of lib/report_sites.h.
#define NESU_ASSERT_SITE(cond, text, site)                                                       \
    do {                                                                                         \
        if (!(cond)) ::nesu::ReportAssertion({text, std::u16string((site).source), (site).line}); \
    } while (0)
