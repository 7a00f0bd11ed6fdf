// The program's last word on what stopped it: the report box of an error
// exception, and the box of missing game data.
#pragma once

#include <string>
#include <vector>

#include "lib/exception.h"

namespace nesu {

inline constexpr char16_t kExceptionCaption[] = u"Ostrevane 体験版 Exception Error";

// Inside a catch block: the exception being handled as an error exception.
// An error exception stays as it is; a script error, a control-flow code,
// a standard exception or anything else becomes one of type 0 that says
// what it was.
ExceptionHandle CurrentExceptionAsError();

// The report box of an error exception, owned by no window:
// "Type: %d\r\nSource: %s\r\nLine: %d\r\nPtr: %p\r\nMessage: %s" under
// "Ostrevane 体験版 Exception Error". With `write_report`, the report's six
// lines go to the debug output (standard error) first.
void ShowExceptionReport(const ExceptionHandle& e, bool write_report);

// "データがありません。" and, one a line, the files looked for, in a box
// captioned "エラー" and on the debug output.
void ShowMissingDataBox(const std::vector<std::u16string>& looked_for);

}  // namespace nesu
