// The assertion box of the game layer.
//
// "Assert(<expression>);\nFile <file>, line <line>." (with "  <message>"
// after it when one is given), captioned with the window class name "NESU",
// with Abort, Retry and Ignore. Abort throws the engine's error exception
// (source "misc", line 55, the box text as message); Retry breaks into a
// debugger when one is attached and otherwise acts as Ignore; Ignore
// returns.
#pragma once

namespace nesu {

void AssertMessage(const char* expression, const char* file, int line, const char* message);

}  // namespace nesu
