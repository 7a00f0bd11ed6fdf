// The display object: owns the display mode and the window's presentation
// state. The screen reads only its present flag, which is set from
// construction on and never cleared: every presented frame reaches the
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
