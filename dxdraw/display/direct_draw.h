// The display object, one per program: it sets up the display mode for the
// main window. The screen reads only its present flag, set from
// construction on and never cleared, so every presented frame reaches the
// window.
#pragma once

#include <cstdint>

namespace nesu {

class DxDirectDraw {
public:
    DxDirectDraw() = default;

    uint32_t m_bPresent = 1;
};

}  // namespace nesu
