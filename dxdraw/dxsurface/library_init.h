// Start-up calls of the drawing library: the module handle it keeps and the
// choice between the plain and the MMX kernel table.
#pragma once

#include <atomic>

namespace nesu::DxDraw {

namespace detail {
// Written at start-up on the main thread, before any drawing; read by every
// blit.
extern std::atomic<bool> g_mmx_in_use;
}  // namespace detail

// Keeps the program's instance handle for the window classes and dialogs.
void InitLibrary(void* instance);
void* GetLibraryInstance();

// Detects MMX and turns the MMX table on when the processor has it.
void InitBlitter();
// With MMX present, chooses the MMX table (on) or the plain one (off).
void EnableMMX(int on);

bool IsMmxPresent();
inline bool IsMmxInUse() { return detail::g_mmx_in_use.load(std::memory_order_relaxed); }

}  // namespace nesu::DxDraw
