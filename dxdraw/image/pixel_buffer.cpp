#include "dxdraw/image/pixel_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace nesu::DxDraw {
namespace {

// Blocks from this size on are kept when let go: a picture of 256 x 256
// pixels and larger, the decoders' row buffers, the files read whole. At
// most twelve of them and 40 MiB in all are kept (a session's screens, the
// pictures of a change and of the change decoded ahead, with room); the
// oldest go first.
constexpr size_t kKeepFrom = size_t{256} << 10;
constexpr size_t kMaxKeptBlocks = 12;
constexpr size_t kMaxKeptBytes = size_t{40} << 20;

// Blocks from this size on are mapped from the system in whole 2 MiB pages
// where it has them: a fresh 800 x 600 picture then costs one page fault
// instead of some five hundred.
constexpr size_t kMapFrom = size_t{1} << 20;
constexpr size_t kLargePage = size_t{2} << 20;

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

struct Block {
    void* base = nullptr;  // what was allocated or mapped
    size_t capacity = 0;   // usable bytes from the aligned start
    size_t mapped = 0;     // the bytes mapped from base, 0 for allocated memory
};

// A block of at least `size` bytes whose usable part starts on a large
// page and covers whole large pages; its pages are zero. The mapping is
// left a page longer than it needs rather than trimmed: changing the
// process's mappings makes its other threads' page faults wait.
bool MapBlock(size_t size, Block* block) {
    const size_t bytes = RoundUp(size, kLargePage);
    const size_t length = bytes + kLargePage;
    void* area = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return false;
    void* start = reinterpret_cast<void*>(RoundUp(reinterpret_cast<uintptr_t>(area), kLargePage));
#ifdef MADV_HUGEPAGE
    ::madvise(start, bytes, MADV_HUGEPAGE);
#endif
    block->base = area;
    block->capacity = bytes;
    block->mapped = length;
    return true;
}

void FreeBlock(const Block& b) {
    if (b.mapped)
        ::munmap(b.base, b.mapped);
    else
        std::free(b.base);
}

// Shared by every thread that decodes; never destroyed, so that images let
// go during the process's exit still find it.
struct BlockStore {
    std::mutex mutex;
    std::vector<Block> blocks;  // oldest first
    size_t bytes = 0;
};

BlockStore& Store() {
    static BlockStore* store = new BlockStore;
    return *store;
}

// The usable start of a block: a large page for mapped blocks, else the
// first 64-byte boundary.
uint8_t* Aligned(const Block& block) {
    const size_t alignment = block.mapped ? kLargePage : PixelBuffer::kAlignment;
    return reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(block.base), alignment));
}

// A kept block that holds `size` bytes without wasting more than as much
// again (counted in large pages, as fresh blocks of that size are); the
// smallest such. False when none fits.
bool TakeKept(size_t size, Block* out) {
    BlockStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    const size_t most = 2 * RoundUp(size, kLargePage);
    size_t best = store.blocks.size();
    for (size_t i = 0; i < store.blocks.size(); ++i) {
        const size_t c = store.blocks[i].capacity;
        if (c >= size && c <= most && (best == store.blocks.size() || c < store.blocks[best].capacity)) best = i;
    }
    if (best == store.blocks.size()) return false;
    *out = store.blocks[best];
    store.blocks.erase(store.blocks.begin() + static_cast<ptrdiff_t>(best));
    store.bytes -= out->capacity;
    return true;
}

void Keep(const Block& block) {
    // A block larger than the whole store would push out every kept one.
    if (block.capacity > kMaxKeptBytes) {
        FreeBlock(block);
        return;
    }
    std::vector<Block> dropped;
    {
        BlockStore& store = Store();
        std::lock_guard<std::mutex> lock(store.mutex);
        store.blocks.push_back(block);
        store.bytes += block.capacity;
        while (store.blocks.size() > kMaxKeptBlocks || store.bytes > kMaxKeptBytes) {
            dropped.push_back(store.blocks.front());
            store.bytes -= store.blocks.front().capacity;
            store.blocks.erase(store.blocks.begin());
        }
    }
    for (const Block& b : dropped) FreeBlock(b);
}

}  // namespace

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& o) noexcept {
    if (this != &o) {
        Reset();
        block_ = o.block_;
        data_ = o.data_;
        size_ = o.size_;
        capacity_ = o.capacity_;
        mapped_ = o.mapped_;
        o.block_ = nullptr;
        o.data_ = nullptr;
        o.size_ = 0;
        o.capacity_ = 0;
        o.mapped_ = 0;
    }
    return *this;
}

bool PixelBuffer::Allocate(size_t size) { return Take(size, true); }

bool PixelBuffer::AllocateForOverwrite(size_t size) { return Take(size, false); }

bool PixelBuffer::Take(size_t size, bool zero) {
    Reset();
    if (size == 0 || size > SIZE_MAX - kLargePage) return false;
    Block block;
    if (size >= kKeepFrom && TakeKept(size, &block)) {
        if (zero) std::memset(Aligned(block), 0, size);
    } else if (size >= kMapFrom && MapBlock(size, &block)) {
        // Fresh pages are zero.
    } else {
        // calloc gives zero pages without touching them, which keeps large
        // images cheap until they are drawn into; the pointer is aligned
        // inside.
        block.base = zero ? std::calloc(1, size + kAlignment) : std::malloc(size + kAlignment);
        if (!block.base) return false;
        block.capacity = size;
    }
    block_ = block.base;
    data_ = Aligned(block);
    size_ = size;
    capacity_ = block.capacity;
    mapped_ = block.mapped;
    return true;
}

void PixelBuffer::Reset() {
    if (block_) {
        const Block block{block_, capacity_, mapped_};
        if (capacity_ >= kKeepFrom)
            Keep(block);
        else
            FreeBlock(block);
    }
    block_ = nullptr;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    mapped_ = 0;
}

void PixelBuffer::PrepareKept(size_t size, size_t count) {
    if (size < kKeepFrom || size > SIZE_MAX - kLargePage) return;
    const size_t most = 2 * RoundUp(size, kLargePage);
    size_t fitting = 0;
    {
        BlockStore& store = Store();
        std::lock_guard<std::mutex> lock(store.mutex);
        for (const Block& b : store.blocks)
            if (b.capacity >= size && b.capacity <= most) ++fitting;
    }
    for (; fitting < count; ++fitting) {
        Block block;
        if (size < kMapFrom || !MapBlock(size, &block)) {
            block.base = std::malloc(size + kAlignment);
            if (!block.base) return;
            block.capacity = size;
        }
        std::memset(Aligned(block), 0, size);  // its pages faulted in here
        Keep(block);
    }
}

}  // namespace nesu::DxDraw
