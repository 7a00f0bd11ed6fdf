// Small shared helpers: the locked pseudo-random generator, memory
// swapping and point-in-rectangle search.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/geometry.h"

namespace nesu {

// The program's one random sequence: state = state * 214013 + 2531011
// (mod 2^32), result (state >> 16) & 0x7FFF; the state starts at 1 in every
// run, so the sequence is 41, 18467, 6334, ... Safe from any thread.
int LockedRand();
// Test hook: sets the state word (1 restores the start of the sequence).
void SetLockedRandStateForTesting(uint32_t state);

// Exchanges two blocks of memory of `bytes` bytes.
void SwapMemory(void* a, void* b, size_t bytes);

// Index of the first rectangle with left <= x < right and top <= y < bottom;
// -1 when count < 1 or none contains the point.
int FindRectAtPoint(const RECT* rects, int count, int x, int y);

}  // namespace nesu
