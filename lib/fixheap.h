// Fixed-size block heaps.
//
// A FixHeap hands out blocks of one size from large pages (one general-heap
// allocation per page of several thousand slots). A page holds a header, a
// free bitmap with one bit per slot (slot 0 is the most significant bit of
// the first byte) and the slots. The heap remembers the page that served
// last and gives a page back once it is wholly free and not the only one.
// Every operation holds the heap's lock and then the page's lock.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace nesu {

// Where the slots of a page lie. Computed from the page's address and size,
// the slot size and alignment asked for, and the size of the page header.
struct FixPageLayout {
    bool ok = false;             // false when not even one slot fits
    uint32_t slot_size = 0;      // size of one slot after rounding
    uint32_t slot_count = 0;     // number of slots
    uint32_t bitmap_bytes = 0;   // bytes of the free bitmap after the header
    uint32_t first_offset = 0;   // offset of slot 0 from the page start
    uint32_t end_offset = 0;     // offset just after the last slot
};

// The page layout rule: s = max(slot size, 4) rounded up to a, where
// a = max(alignment, 4) rounded up to a multiple of 4; slot count
// n = (8 x bytes - (8H + 31)) / (8s + 1); bitmap b = (n + 7) / 8; slot 0 at
// ((b + H + 6) / 4) x 4 from the start, moved up to a multiple of a; one
// slot fewer when the last would pass the end. `page_address` is the page's
// address (the alignment of slot 0 is absolute).
FixPageLayout ComputeFixPageLayout(uintptr_t page_address, uint32_t bytes, uint32_t slot_size,
                                   uint32_t alignment, uint32_t header_size);

class FixPage;

class FixHeap {
public:
    // slot size = element size rounded up to the alignment (which must not
    // be 0); one page is made at once (the heap starts without a page when
    // that fails).
    FixHeap(uint32_t element_size, uint32_t blocks_per_page, uint32_t alignment);
    ~FixHeap();
    FixHeap(const FixHeap&) = delete;
    FixHeap& operator=(const FixHeap&) = delete;

    // A block of at least size bytes (contents not cleared); null when size
    // exceeds the slot size or no memory is left.
    void* Alloc(uint32_t size);
    // True when a page of this heap held the block at a slot boundary and
    // the slot was in use; false otherwise (a second free, a foreign or an
    // interior address). Null gives true.
    bool Free(void* block);

    uint32_t slot_size() const { return slot_size_; }
    uint32_t alignment() const { return alignment_; }
    uint32_t blocks_per_page() const { return blocks_per_page_; }
    size_t page_count() const;
    // Slots in use over all pages.
    size_t used_count() const;

    // The size of the header at the start of every page.
    static uint32_t PageHeaderSize();

    // Test hook: when set, page allocations fail (as when memory runs out).
    static void SetPageAllocationFailsForTesting(bool fail);

private:
    FixPage* NewPage();

    std::vector<FixPage*> pages_;
    uint32_t slot_size_;
    uint32_t alignment_;
    uint32_t blocks_per_page_;
    FixPage* current_ = nullptr;
    mutable std::mutex lock_;
};

// One heap per record type, made on first use and never destroyed, so no
// object that lives in it can outlive it.
template <class T, uint32_t BlocksPerPage = 4096>
FixHeap& FixHeapFor() {
    static FixHeap* heap =
        new FixHeap(static_cast<uint32_t>(sizeof(T)), BlocksPerPage,
                    static_cast<uint32_t>(std::max<size_t>(alignof(T), 8)));
    return *heap;
}

// Allocation from a heap, with the general heap as the fallback for a
// derived class larger than the heap's slot.
void* FixHeapAllocate(FixHeap& heap, size_t size);
void FixHeapDeallocate(FixHeap& heap, void* block, size_t size) noexcept;

}  // namespace nesu

// Inside a class: route its allocation to the heap of HeapType.
#define NESU_FIXHEAP_ALLOCATED(HeapType)                                                 \
    static void* operator new(size_t size) {                                             \
        return ::nesu::FixHeapAllocate(::nesu::FixHeapFor<HeapType>(), size);             \
    }                                                                                    \
    static void operator delete(void* block, size_t size) noexcept {                     \
        ::nesu::FixHeapDeallocate(::nesu::FixHeapFor<HeapType>(), block, size);          \
    }
