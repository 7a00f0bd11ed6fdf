#include "dxdraw/image/pixel_buffer.h"

#include <cstdlib>

namespace nesu::DxDraw {

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& o) noexcept {
    if (this != &o) {
        Reset();
        block_ = o.block_;
        data_ = o.data_;
        size_ = o.size_;
        o.block_ = nullptr;
        o.data_ = nullptr;
        o.size_ = 0;
    }
    return *this;
}

bool PixelBuffer::Allocate(size_t size) {
    Reset();
    if (size == 0 || size > SIZE_MAX - kAlignment) return false;
    // calloc gives zero pages without touching them, which keeps large
    // images cheap until they are drawn into; the pointer is aligned inside.
    void* block = std::calloc(1, size + kAlignment);
    if (!block) return false;
    auto address = reinterpret_cast<uintptr_t>(block);
    address = (address + kAlignment - 1) & ~static_cast<uintptr_t>(kAlignment - 1);
    block_ = block;
    data_ = reinterpret_cast<uint8_t*>(address);
    size_ = size;
    return true;
}

void PixelBuffer::Reset() {
    std::free(block_);
    block_ = nullptr;
    data_ = nullptr;
    size_ = 0;
}

}  // namespace nesu::DxDraw
