// TEXANIM, the sprite-frame record: the area of a surface that a sprite
// shows and the point of it that sits at the sprite's position.
#pragma once

#include <cstdint>

namespace nesu {

struct TEXANIM {
    uint16_t width = 0;  // size of the frame on screen
    uint16_t height = 0;
    int16_t hot_x = 0;  // the frame's point placed at the sprite's position
    int16_t hot_y = 0;
    int32_t left = 0;  // source area on the surface
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    uint32_t reserved = 0;
};
static_assert(sizeof(TEXANIM) == 28);

}  // namespace nesu
