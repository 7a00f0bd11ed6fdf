/*
 * Routes debug text and failed assertions to process-wide callbacks that can be swapped while the
 * program runs. Text stops at the calling thread's deferral when there is one; otherwise it goes
 * to the installed sink, or to standard error when the sink is empty. An assertion goes to its
 * handler, or becomes a line of debug text when no handler is set. One mutex guards both
 * callbacks. The capture classes install themselves and later put the previous callback back, so
 * nested captures must end in reverse order.
 */
#include "lib/debug.h"

#include <cstdio>
#include <cstring>

#include "lib/text.h"

namespace nesu {
namespace {

std::mutex& SinkMutex() {
    static std::mutex* m = new std::mutex;  // never destroyed: usable at exit
    return *m;
}
DebugSink& CurrentSink() {
    static DebugSink* s = new DebugSink;
    return *s;
}
AssertionHandler& CurrentAssertionHandler() {
    static AssertionHandler* h = new AssertionHandler;
    return *h;
}

// The lines of the current thread's DebugDeferral, or null.
thread_local std::vector<std::u16string>* t_deferred = nullptr;

void WriteToStderr(std::u16string_view text) {
    std::string utf8 = Utf16ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void DebugOutput(std::u16string_view text) {
    if (t_deferred) {
        t_deferred->emplace_back(text);
        return;
    }
    // The sink is copied under the lock and called after its release, so a sink may itself call
    // DebugOutput or SetDebugSink without locking the same mutex twice.
    DebugSink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = CurrentSink();
    }
    if (sink) sink(text);
    else WriteToStderr(text);
}

DebugSink SetDebugSink(DebugSink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    DebugSink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

// Deferrals nest: the outer one is remembered here and resumes when this one ends. Lines not taken
// by then are dropped.
DebugDeferral::DebugDeferral() : previous_(t_deferred) { t_deferred = &lines_; }

DebugDeferral::~DebugDeferral() { t_deferred = previous_; }

void ReplayDebugOutput(const std::vector<std::u16string>& lines) {
    for (const std::u16string& line : lines) DebugOutput(line);
}

DebugCapture::DebugCapture() {
    // DebugOutput calls the sink without a lock, so several threads can arrive here at once;
    // mutex_ keeps pieces_ whole.
    previous_ = SetDebugSink([this](std::u16string_view text) {
        std::lock_guard<std::mutex> lock(mutex_);
        pieces_.emplace_back(text);
    });
}

DebugCapture::~DebugCapture() { SetDebugSink(std::move(previous_)); }

std::vector<std::u16string> DebugCapture::pieces() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pieces_;
}

std::u16string DebugCapture::text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::u16string all;
    for (const auto& p : pieces_) all += p;
    return all;
}

void DebugCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    pieces_.clear();
}

void ReportAssertion(const AssertionReport& report) {
    AssertionHandler handler;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        handler = CurrentAssertionHandler();
    }
    if (handler) {
        handler(report);
        return;
    }
    std::u16string line = Format(u"Assertion failed: %s, file %s, line %d\n", report.expression,
                                 report.source, report.line);
    DebugOutput(line);
}

AssertionHandler SetAssertionHandler(AssertionHandler handler) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    AssertionHandler old = std::move(CurrentAssertionHandler());
    CurrentAssertionHandler() = std::move(handler);
    return old;
}

AssertionCapture::AssertionCapture() {
    previous_ = SetAssertionHandler([this](const AssertionReport& r) {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.push_back(r);
    });
}

AssertionCapture::~AssertionCapture() { SetAssertionHandler(std::move(previous_)); }

std::vector<AssertionReport> AssertionCapture::reports() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
}

size_t AssertionCapture::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_.size();
}

std::u16string SourceNameFromPath(const char* file) {
    std::string_view path(file ? file : "");
#ifdef NESU_SOURCE_ROOT
    constexpr std::string_view kRoot = NESU_SOURCE_ROOT;
    // With the root "/x/nesu/", "/x/nesu/dxdraw/surface.cpp" gives "dxdraw/surface"; a path
    // outside the root keeps only its file name, "surface".
    if (path.substr(0, kRoot.size()) == kRoot) {
        path.remove_prefix(kRoot.size());
    } else
#endif
    {
        size_t slash = path.rfind('/');
        if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    }
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "a.b/file" stays as it is.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) path = path.substr(0, dot);
    return Utf8ToUtf16(path);
}

}  // namespace nesu
