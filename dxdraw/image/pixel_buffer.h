// 64-byte aligned pixel memory owned by an image, and the scratch memory
// of the picture decoders.
//
// Large blocks are kept for the next picture when they are let go (a few of
// them, see pixel_buffer.cpp): a picture change frees and asks for blocks of
// the same sizes again, and a kept block has its pages already in place,
// where fresh memory would fault each page in as the decoder writes it.
// Fresh blocks of a picture's size are asked for in large pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nesu::DxDraw {

class PixelBuffer {
public:
    static constexpr size_t kAlignment = 64;

    PixelBuffer() = default;
    ~PixelBuffer() { Reset(); }
    PixelBuffer(PixelBuffer&& o) noexcept
        : block_(o.block_), data_(o.data_), size_(o.size_), capacity_(o.capacity_), mapped_(o.mapped_) {
        o.block_ = nullptr;
        o.data_ = nullptr;
        o.size_ = 0;
        o.capacity_ = 0;
        o.mapped_ = 0;
    }
    PixelBuffer& operator=(PixelBuffer&& o) noexcept;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // Replaces the memory with `size` zero bytes; false (and empty) when it
    // cannot be had. A size of 0 gives an empty buffer and false.
    bool Allocate(size_t size);
    // The same for a caller that writes every byte itself: the bytes are
    // unspecified (a kept block is taken when one fits).
    bool AllocateForOverwrite(size_t size);
    void Reset();

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

    // Makes sure that `count` kept blocks can take `size` bytes each, making
    // the missing ones with their pages in place: the work of a fresh
    // block's page faults done here, ahead (on a worker thread), rather than
    // where a picture is wanted. The keeping limits still hold.
    static void PrepareKept(size_t size, size_t count);

private:
    bool Take(size_t size, bool zero);

    void* block_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;  // usable bytes from data_ on
    size_t mapped_ = 0;    // the bytes mapped from the system at block_, 0 when allocated
};

}  // namespace nesu::DxDraw
