#include "dxdraw/image/pixel_buffer.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace nesu::DxDraw {
namespace {

// Blocks from this size on are kept when let go: a picture of 256 x 256
// pixels and larger, the decoders' row buffers, the files read whole. At
// most eight of them and 32 MiB in all are kept (the pictures of a change
// and of the change decoded ahead, with room); the oldest go first.
constexpr size_t kKeepFrom = size_t{256} << 10;
constexpr size_t kMaxKeptBlocks = 8;
constexpr size_t kMaxKeptBytes = size_t{32} << 20;

struct KeptBlock {
    void* block;
    size_t capacity;
};

// Shared by every thread that decodes; never destroyed, so that images let
// go during the process's exit still find it.
struct BlockStore {
    std::mutex mutex;
    std::vector<KeptBlock> blocks;  // oldest first
    size_t bytes = 0;
};

BlockStore& Store() {
    static BlockStore* store = new BlockStore;
    return *store;
}

uint8_t* Aligned(void* block) {
    auto address = reinterpret_cast<uintptr_t>(block);
    address = (address + PixelBuffer::kAlignment - 1) & ~static_cast<uintptr_t>(PixelBuffer::kAlignment - 1);
    return reinterpret_cast<uint8_t*>(address);
}

// A kept block that holds `size` bytes without wasting more than as much
// again; the smallest such. Null when none fits.
void* TakeKept(size_t size, size_t* capacity) {
    BlockStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    size_t best = store.blocks.size();
    for (size_t i = 0; i < store.blocks.size(); ++i) {
        const size_t c = store.blocks[i].capacity;
        if (c >= size && c / 2 <= size && (best == store.blocks.size() || c < store.blocks[best].capacity)) best = i;
    }
    if (best == store.blocks.size()) return nullptr;
    const KeptBlock kept = store.blocks[best];
    store.blocks.erase(store.blocks.begin() + static_cast<ptrdiff_t>(best));
    store.bytes -= kept.capacity;
    *capacity = kept.capacity;
    return kept.block;
}

void Keep(void* block, size_t capacity) {
    std::vector<void*> dropped;
    {
        BlockStore& store = Store();
        std::lock_guard<std::mutex> lock(store.mutex);
        store.blocks.push_back({block, capacity});
        store.bytes += capacity;
        while (store.blocks.size() > kMaxKeptBlocks || store.bytes > kMaxKeptBytes) {
            dropped.push_back(store.blocks.front().block);
            store.bytes -= store.blocks.front().capacity;
            store.blocks.erase(store.blocks.begin());
        }
    }
    for (void* p : dropped) std::free(p);
}

}  // namespace

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& o) noexcept {
    if (this != &o) {
        Reset();
        block_ = o.block_;
        data_ = o.data_;
        size_ = o.size_;
        capacity_ = o.capacity_;
        o.block_ = nullptr;
        o.data_ = nullptr;
        o.size_ = 0;
        o.capacity_ = 0;
    }
    return *this;
}

bool PixelBuffer::Allocate(size_t size) { return Take(size, true); }

bool PixelBuffer::AllocateForOverwrite(size_t size) { return Take(size, false); }

bool PixelBuffer::Take(size_t size, bool zero) {
    Reset();
    if (size == 0 || size > SIZE_MAX - kAlignment) return false;
    size_t capacity = 0;
    void* block = size >= kKeepFrom ? TakeKept(size, &capacity) : nullptr;
    if (block) {
        if (zero) std::memset(Aligned(block), 0, size);
    } else {
        // calloc gives zero pages without touching them, which keeps large
        // images cheap until they are drawn into; the pointer is aligned
        // inside.
        block = zero ? std::calloc(1, size + kAlignment) : std::malloc(size + kAlignment);
        if (!block) return false;
        capacity = size;
    }
    block_ = block;
    data_ = Aligned(block);
    size_ = size;
    capacity_ = capacity;
    return true;
}

void PixelBuffer::Reset() {
    if (block_ && capacity_ >= kKeepFrom)
        Keep(block_, capacity_);
    else
        std::free(block_);
    block_ = nullptr;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

}  // namespace nesu::DxDraw
