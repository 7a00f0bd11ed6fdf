// Zeroed, 64-byte aligned pixel memory owned by an image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nesu::DxDraw {

class PixelBuffer {
public:
    static constexpr size_t kAlignment = 64;

    PixelBuffer() = default;
    ~PixelBuffer() { Reset(); }
    PixelBuffer(PixelBuffer&& o) noexcept : block_(o.block_), data_(o.data_), size_(o.size_) {
        o.block_ = nullptr;
        o.data_ = nullptr;
        o.size_ = 0;
    }
    PixelBuffer& operator=(PixelBuffer&& o) noexcept;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // Replaces the memory with `size` zero bytes; false (and empty) when it
    // cannot be had. A size of 0 gives an empty buffer and false.
    bool Allocate(size_t size);
    void Reset();

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    void* block_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace nesu::DxDraw
