/*
 * Selects a backend from the environment and keeps one global pointer to the platform in use.
 */
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gtk/gtk_platform.h"
#include "platform/headless/headless_platform.h"

namespace nesu::platform {
namespace {
// Not owned: it must be replaced or set to null before the platform it points to is destroyed.
Platform* g_current = nullptr;
}  // namespace

Platform* CurrentPlatform() { return g_current; }
void SetCurrentPlatform(Platform* platform) { g_current = platform; }

std::unique_ptr<Platform> CreatePlatform() {
    const char* name = std::getenv("NESU_PLATFORM");
    if (name && std::strcmp(name, "headless") == 0) return HeadlessPlatform::FromEnvironment();
    // An empty value counts as unset and prints no warning.
    if (name && *name && std::strcmp(name, "gtk") != 0)
        std::fprintf(stderr, "NESU_PLATFORM=%s names no backend (gtk, headless); using gtk\n", name);
    return CreateGtkPlatform();
}

}  // namespace nesu::platform
