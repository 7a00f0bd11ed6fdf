// The gtk backend's entry point (everything of GTK, GDK, GLib and SDL
// stays inside this folder's sources), and two hooks for its smoke test.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "lib/geometry.h"
#include "platform/platform.h"

namespace nesu::platform {

std::unique_ptr<Platform> CreateGtkPlatform();

// The colour (0xRRGGBB) that the display server shows at frame pixel x, y
// of the main window; nullopt when `p` is not the gtk backend or its window
// is not shown.
std::optional<uint32_t> ReadFramePixelFromScreen(Platform& p, int x, int y);
// Where the title of the menu bar's popup at `index` is on the screen.
std::optional<RECT> MenuTitleOnScreen(Platform& p, size_t index);

}  // namespace nesu::platform
