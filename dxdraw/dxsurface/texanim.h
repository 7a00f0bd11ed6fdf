// TEXANIM, the sprite-frame record: the area of a surface that a sprite
// shows and the point of it that sits at the sprite's position.
#pragma once

#include <algorithm>
#include <climits>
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

// The frame of a surface's area at (left, top) of width x height, hot spot
// 0, 0. Its right and bottom edges stay in the int range whatever the
// numbers (layouts read from game data may be far off).
inline TEXANIM AreaFrame(int left, int top, int width, int height) {
    const auto edge = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
    TEXANIM f;
    f.width = static_cast<uint16_t>(width);
    f.height = static_cast<uint16_t>(height);
    f.left = left;
    f.top = top;
    f.right = edge(int64_t{left} + width);
    f.bottom = edge(int64_t{top} + height);
    return f;
}

}  // namespace nesu
