// Writes 32-bit frame pixels (blue, green, red, unused) as an RGB PNG file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nesu::platform {

bool WritePng(const std::string& path, int width, int height, const uint8_t* pixels, size_t pitch);

}  // namespace nesu::platform
