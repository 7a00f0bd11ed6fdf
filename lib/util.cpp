/*
 * Holds the process-wide random state behind a mutex, next to two stateless helpers that work only
 * on memory the caller passes in.
 */
#include "lib/util.h"

#include <cstring>
#include <mutex>

namespace nesu {
namespace {

std::mutex g_rand_lock;
uint32_t g_rand_state = 1;

}  // namespace

int LockedRand() {
    std::lock_guard<std::mutex> lock(g_rand_lock);
    // Unsigned arithmetic wraps modulo 2^32. From state 1: 214013 + 2531011 = 2745024, and shifted
    // right by 16 that gives 41.
    g_rand_state = g_rand_state * 214013u + 2531011u;
    return static_cast<int>((g_rand_state >> 16) & 0x7FFF);
}

void SetLockedRandStateForTesting(uint32_t state) {
    std::lock_guard<std::mutex> lock(g_rand_lock);
    g_rand_state = state;
}

void SwapMemory(void* a, void* b, size_t bytes) {
    auto* p = static_cast<unsigned char*>(a);
    auto* q = static_cast<unsigned char*>(b);
    while (bytes >= 4) {
        uint32_t x, y;
        // Going through memcpy lets the blocks have any alignment.
        std::memcpy(&x, p, 4);
        std::memcpy(&y, q, 4);
        std::memcpy(p, &y, 4);
        std::memcpy(q, &x, 4);
        p += 4;
        q += 4;
        bytes -= 4;
    }
    // At most three bytes are left here.
    while (bytes-- > 0) {
        unsigned char t = *p;
        *p++ = *q;
        *q++ = t;
    }
}

int FindRectAtPoint(const RECT* rects, int count, int x, int y) {
    if (count < 1 || !rects) return -1;
    for (int i = 0; i < count; ++i) {
        const RECT& r = rects[i];
        if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) return i;
    }
    return -1;
}

}  // namespace nesu
