// The record handed to every Draw of the draw pass.
#pragma once

#include "lib/geometry.h"

namespace nesu {
class DxDirectDraw;
namespace platform {
class Presenter;
}
}  // namespace nesu

namespace nesu::DxDraw {

class DxSurface32;

struct DRAWCONTEXT {
    // The display; a context without one presents every frame.
    DxDirectDraw* display = nullptr;
    // The surface sprites draw into; the screen sets it to its back buffer.
    // Sprites draw nothing while it is not set.
    DxSurface32* target = nullptr;
    // Where finished frame areas are copied: the main window.
    platform::Presenter* window = nullptr;
    // The area being redrawn; sprites clip their blits to it.
    RECT clip;
};

}  // namespace nesu::DxDraw
