/*
 * Renders an exception as text, either as one string for a message box or as separate debug lines.
 */
#include "lib/exception.h"

#include "lib/debug.h"

namespace nesu {

std::u16string FormatExceptionBoxText(const ExceptionHandle& e) {
    return Format(u"Type: %d\r\nSource: %s\r\nLine: %d\r\nPtr: %p\r\nMessage: %s", e.type, e.source_view(),
                  e.line, e.ptr, e.message_view());
}

// DebugPrintf's 127-unit limit applies to each line: after the 10-unit prefix, at most 117 units
// of a message fit.
void WriteExceptionReport(const ExceptionHandle& e) {
    DebugPrintf(u"Exception Error:\n");
    DebugPrintf(u"    Type: %d\n", e.type);
    DebugPrintf(u"  Source: %s\n", e.source_view());
    DebugPrintf(u"    Line: %d\n", e.line);
    DebugPrintf(u"     Ptr: %p\n", e.ptr);
    DebugPrintf(u" Message: %s\n", e.message_view());
}

}  // namespace nesu
