// Start-up calls of the drawing library: the module handle it keeps and the
// choice between the plain and the MMX kernel table.
#pragma once

namespace nesu::DxDraw {

// Keeps the program's instance handle for the window classes and dialogs.
void InitLibrary(void* instance);
void* GetLibraryInstance();

// Detects MMX and turns the MMX table on when the processor has it.
void InitBlitter();
// With MMX present, chooses the MMX table (on) or the plain one (off).
void EnableMMX(int on);

bool IsMmxPresent();
bool IsMmxInUse();

}  // namespace nesu::DxDraw
