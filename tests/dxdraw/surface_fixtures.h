// Small surfaces for the blit tests, with their pixels as 0xTTRRGGBB words.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "dxdraw/dxsurface/surface.h"

namespace nesu::test {

using DxDraw::CreateSurface;
using DxDraw::DxSurface;

struct SurfaceReleaser {
    // Gives back one reference instead of deleting, so a surface held elsewhere lives on.
    void operator()(DxSurface* s) const {
        if (s) s->Release();
    }
};
using SurfacePtr = std::unique_ptr<DxSurface, SurfaceReleaser>;

// Returns null when the surface cannot be made or has no size. Without a pixel function the pixels
// stay as Create left them, and tests count on that being zero.
inline SurfacePtr MakeSurface(int width, int height, const std::function<uint32_t(int, int)>& pixel = nullptr) {
    SurfacePtr s(CreateSurface(32));
    if (!s || !s->Create(width, height)) return nullptr;
    if (pixel) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t v = pixel(x, y);
                std::memcpy(s->GetPixelAddress(x, y), &v, 4);
            }
    }
    return s;
}

// Copying the bytes avoids reading them through a pointer of another type.
inline uint32_t Px(const DxSurface& s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, s.GetPixelAddress(x, y), 4);
    return v;
}

}  // namespace nesu::test
