#include "dxdraw/dxsurface/library_init.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace nesu::DxDraw {

namespace {

std::atomic<void*> g_instance{nullptr};
// Written at start-up on the main thread, before any drawing.
std::atomic<bool> g_mmx_present{false};

// CPUID must exist (the compiler's helper checks that, bit 21 of EFLAGS on
// 32-bit processors), report function 1, and set bit 23 of EDX there.
bool DetectMmx() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 1) return false;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (edx & (1u << 23)) != 0;
#else
    return false;
#endif
}

}  // namespace

std::atomic<bool> detail::g_mmx_in_use{false};

void InitLibrary(void* instance) { g_instance.store(instance); }
void* GetLibraryInstance() { return g_instance.load(); }

void InitBlitter() {
    const bool mmx = DetectMmx();
    g_mmx_present.store(mmx);
    detail::g_mmx_in_use.store(mmx);
}

void EnableMMX(int on) {
    if (g_mmx_present.load()) detail::g_mmx_in_use.store(on != 0);
}

bool IsMmxPresent() { return g_mmx_present.load(); }

}  // namespace nesu::DxDraw
