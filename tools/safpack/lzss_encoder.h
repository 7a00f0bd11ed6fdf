// LZSS encoder for packed SAF members: produces streams that DecodeLzss
// (lib/archive/lzss.h) reads back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nesu::safpack {

std::vector<uint8_t> EncodeLzss(const uint8_t* data, size_t size);
inline std::vector<uint8_t> EncodeLzss(const std::vector<uint8_t>& data) { return EncodeLzss(data.data(), data.size()); }

}  // namespace nesu::safpack
