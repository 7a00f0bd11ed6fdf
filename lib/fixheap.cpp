/*
 * Serves equal-sized blocks from malloc'ed pages whose free slots are tracked in a bitmap. A
 * heap's Alloc tries the page that served last, then the others in order, and makes a new page
 * only when all are full. Free offers the address to each page in turn until one recognises it.
 * The page list and the current page change under the heap's lock, which also keeps a page from
 * being deleted while another call uses it.
 */
#include "lib/fixheap.h"

#include <cstdlib>
#include <cstring>

#include "lib/debug.h"
#include "lib/report_sites.h"

namespace nesu {
namespace {

// Built by placement new at the start of the page's own block, so its size counts against the room
// for slots.
struct PageHeader {
    uint32_t block_size;
    std::mutex lock;
    char* first;
    char* end;
    uint32_t slot_size;
    uint32_t slot_count;
    std::atomic<uint32_t> free_count;
};

std::atomic<bool> g_fail_page_allocation{false};

// Works for multiples that are not powers of two; m must not be 0. RoundUp(20, 8) is 27 / 8 * 8 =
// 24.
uint32_t RoundUp(uint32_t v, uint32_t m) { return (v + m - 1) / m * m; }

}  // namespace

FixPageLayout ComputeFixPageLayout(uintptr_t page, uint32_t bytes, uint32_t slot_size, uint32_t alignment,
                                   uint32_t header) {
    FixPageLayout l;
    uint32_t s = std::max<uint32_t>(slot_size, 4);
    uint32_t a = RoundUp(std::max<uint32_t>(alignment, 4), 4);
    s = RoundUp(s, a);
    uint64_t bits = 8ull * bytes;
    uint64_t reserved = 8ull * header + 31;
    if (bits <= reserved) return l;
    // A slot costs 8s bits plus its one bitmap bit. With 1024 bytes, a 64-byte header, s = 16 and
    // a = 8: (8192 - 543) / 129 = 59 slots and 8 bitmap bytes. Slot 0 goes to 76, is moved up to
    // 80 on an 8-aligned page, and the slots end at 80 + 944 = 1024.
    uint64_t n = (bits - reserved) / (8ull * s + 1);
    if (n == 0) return l;
    uint64_t b = (n + 7) / 8;
    uintptr_t first = page + static_cast<uintptr_t>((b + header + 6) / 4 * 4);
    first = (first + a - 1) / a * a;
    uintptr_t end = first + static_cast<uintptr_t>(n * s);
    // Dropping one slot is enough, since alignment moves slot 0 by less than a, and a slot is at
    // least a bytes long.
    if (end > page + bytes) {
        --n;
        end -= s;
        if (n == 0) return l;
    }
    l.ok = true;
    l.slot_size = s;
    l.slot_count = static_cast<uint32_t>(n);
    l.bitmap_bytes = static_cast<uint32_t>((n + 7) / 8);
    l.first_offset = static_cast<uint32_t>(first - page);
    l.end_offset = static_cast<uint32_t>(end - page);
    return l;
}

// A page: one block that starts with PageHeader, then the bitmap, then the
// slots.
class FixPage {
public:
    // Lays the page out in block; false when not even one slot fits.
    bool Init(void* block, uint32_t bytes, uint32_t slot_size, uint32_t alignment) {
        // Stored before anything can fail, so Destroy frees the block even after a failed Init;
        // the header is built only once the layout is known to fit.
        block_ = static_cast<char*>(block);
        FixPageLayout l = ComputeFixPageLayout(reinterpret_cast<uintptr_t>(block), bytes, slot_size, alignment,
                                               FixHeap::PageHeaderSize());
        if (!l.ok) return false;
        header_ = new (block) PageHeader;
        header_->block_size = bytes;
        header_->first = block_ + l.first_offset;
        header_->end = block_ + l.end_offset;
        header_->slot_size = l.slot_size;
        header_->slot_count = l.slot_count;
        NESU_ASSERT_SITE(header_->end <= block_ + bytes, u"end <= static_cast<char*>(mem_top) + mem_size",
                         sites::kFixHeapPageEnd);
        std::memset(bitmap(), 0, l.bitmap_bytes);
        header_->free_count.store(l.slot_count, std::memory_order_relaxed);
        return true;
    }

    void Destroy() {
        // The header lies inside the block, so it must be destroyed before the block is freed.
        if (header_) header_->~PageHeader();
        header_ = nullptr;
        std::free(block_);
        block_ = nullptr;
    }

    void* Alloc(uint32_t size) {
        // A full page is turned down here without taking its lock or scanning the bitmap.
        if (size > header_->slot_size || header_->free_count.load(std::memory_order_relaxed) == 0) return nullptr;
        std::lock_guard<std::mutex> lock(header_->lock);
        uint8_t* map = bitmap();
        const uint32_t n = header_->slot_count;
        // Every slot below first_free_ is in use, so the scan from 0 finds
        // its first clear bit no earlier than there.
        for (uint32_t i = first_free_ & ~7u; i < n;) {
            uint8_t byte = map[i >> 3];
            if (byte == 0xFF) {
                i += 8;
                continue;
            }
            // The bound on i matters in the last byte: with 59 slots its top three bits are real,
            // so it never reaches 0xFF and the scan has to stop at n.
            for (uint32_t bit = i & 7; bit < 8 && i < n; ++bit, ++i) {
                uint8_t mask = static_cast<uint8_t>(0x80 >> bit);
                if (!(byte & mask)) {
                    map[i >> 3] = static_cast<uint8_t>(byte | mask);
                    // Slot i was the first clear one, so everything below i + 1 is now in use. On
                    // a full page this may equal the slot count.
                    first_free_ = i + 1;
                    header_->free_count.fetch_sub(1, std::memory_order_relaxed);
                    return header_->first + static_cast<size_t>(i) * header_->slot_size;
                }
            }
        }
        // Reached only when the counter promises a free slot that the bitmap does not show; null
        // lets the heap try its next page.
        NESU_ASSERT_SITE(false, u"0", sites::kFixHeapNoFreeSlot);
        return nullptr;
    }

    // True when the slot starting at block was in use and is now free.
    bool Free(void* block) {
        if (!block) return true;
        char* p = static_cast<char*>(block);
        // False here means the address belongs to another page, and the heap goes on searching.
        if (p < header_->first || p >= header_->end) return false;
        size_t offset = static_cast<size_t>(p - header_->first);
        // With 24-byte slots, offset 72 is slot 3 (mask 0x10 in byte 0), while offset 80 lies
        // inside it and is refused.
        if (offset % header_->slot_size != 0) return false;
        size_t index = offset / header_->slot_size;
        std::lock_guard<std::mutex> lock(header_->lock);
        uint8_t* map = bitmap();
        uint8_t mask = static_cast<uint8_t>(0x80 >> (index & 7));
        if (!(map[index >> 3] & mask)) return false;
        map[index >> 3] = static_cast<uint8_t>(map[index >> 3] & ~mask);
        // Lowering the hint keeps every slot below it in use, as the scan in Alloc requires.
        if (index < first_free_) first_free_ = static_cast<uint32_t>(index);
        header_->free_count.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    bool Empty() const { return header_->free_count.load(std::memory_order_relaxed) == header_->slot_count; }
    uint32_t used() const { return header_->slot_count - header_->free_count.load(std::memory_order_relaxed); }

private:
    uint8_t* bitmap() const { return reinterpret_cast<uint8_t*>(block_) + FixHeap::PageHeaderSize(); }

    char* block_ = nullptr;
    PageHeader* header_ = nullptr;
    uint32_t first_free_ = 0;  // guarded by the page lock
};

uint32_t FixHeap::PageHeaderSize() { return static_cast<uint32_t>(sizeof(PageHeader)); }

void FixHeap::SetPageAllocationFailsForTesting(bool fail) { g_fail_page_allocation = fail; }

FixHeap::FixHeap(uint32_t element_size, uint32_t blocks_per_page, uint32_t alignment)
    : slot_size_(RoundUp(element_size, alignment)), alignment_(alignment), blocks_per_page_(blocks_per_page) {
    pages_.reserve(16);
    if (FixPage* page = NewPage()) {
        pages_.push_back(page);
        current_ = page;
    }
}

FixHeap::~FixHeap() {
    for (FixPage* page : pages_) {
        page->Destroy();
        delete page;
    }
    pages_.clear();
}

FixPage* FixHeap::NewPage() {
    if (g_fail_page_allocation) return nullptr;
    // The header and bitmap come out of this size, so a page holds fewer slots than
    // blocks_per_page_: 4096 blocks of 16 bytes make 65536 bytes, which with a 64-byte header hold
    // 4060 slots.
    uint64_t bytes = static_cast<uint64_t>(blocks_per_page_) * slot_size_;
    if (bytes == 0 || bytes > UINT32_MAX) return nullptr;
    auto* page = new (std::nothrow) FixPage;
    if (!page) return nullptr;
    void* block = std::malloc(static_cast<size_t>(bytes));
    if (!block) {
        delete page;
        return nullptr;
    }
    if (!page->Init(block, static_cast<uint32_t>(bytes), slot_size_, alignment_)) {
        // The page already owns the block, so Destroy frees it; a separate free would release it
        // twice.
        page->Destroy();
        delete page;
        return nullptr;
    }
    return page;
}

void* FixHeap::Alloc(uint32_t size) {
    if (size > slot_size_) return nullptr;
    std::lock_guard<std::mutex> lock(lock_);
    if (current_) {
        if (void* p = current_->Alloc(size)) return p;
    }
    current_ = nullptr;
    for (FixPage* page : pages_) {
        if (void* p = page->Alloc(size)) {
            current_ = page;
            return p;
        }
    }
    FixPage* page = NewPage();
    if (!page) return nullptr;
    pages_.push_back(page);
    current_ = page;
    return page->Alloc(size);
}

bool FixHeap::Free(void* block) {
    if (!block) return true;
    std::lock_guard<std::mutex> lock(lock_);
    for (size_t i = 0; i < pages_.size(); ++i) {
        FixPage* page = pages_[i];
        if (!page->Free(block)) continue;
        // The page may be deleted just below, so the pointer must not outlive it. Even if the page
        // stays, the next Alloc searches from the first page again.
        if (page == current_) current_ = nullptr;
        // Keeping the last page spares a malloc and a free each time a lone block comes and goes.
        if (pages_.size() > 1 && page->Empty()) {
            page->Destroy();
            delete page;
            pages_.erase(pages_.begin() + static_cast<ptrdiff_t>(i));
        }
        return true;
    }
    return false;
}

size_t FixHeap::page_count() const {
    std::lock_guard<std::mutex> lock(lock_);
    return pages_.size();
}

size_t FixHeap::used_count() const {
    std::lock_guard<std::mutex> lock(lock_);
    size_t n = 0;
    for (FixPage* page : pages_) n += page->used();
    return n;
}

void* FixHeapAllocate(FixHeap& heap, size_t size) {
    // FixHeapDeallocate makes the same comparison to find where the block came from, so it must be
    // given the size used here. For a derived object deleted through a base pointer, that takes a
    // virtual destructor.
    if (size > heap.slot_size()) return ::operator new(size);
    void* p = heap.Alloc(static_cast<uint32_t>(size));
    if (!p) throw std::bad_alloc();
    return p;
}

void FixHeapDeallocate(FixHeap& heap, void* block, size_t size) noexcept {
    if (!block) return;
    if (size > heap.slot_size()) {
        ::operator delete(block);
        return;
    }
    bool freed = heap.Free(block);
    // A block the heap does not recognise, such as one freed twice, is reported and left alone.
    NESU_ASSERT(freed);
}

}  // namespace nesu
