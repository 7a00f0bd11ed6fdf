/*
 * Tests the fixed-size block heap from its page arithmetic up to its use by classes. The layout
 * tests call ComputeFixPageLayout as a pure function on made-up addresses, so no memory is
 * touched. The heap tests then follow blocks and pages through allocation, release, refused frees,
 * a simulated shortage of memory and three competing threads. The last test goes through new and
 * delete on a record type, and compares counts on that type's shared heap.
 */
#include "lib/fixheap.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "lib/debug.h"

namespace nesu {
namespace {

TEST(FixPageLayout, MatchesTheFormulaForA48ByteHeader) {
    // The four record heaps of the engine, laid out with a 48-byte header at
    // alignment 4 (page at an address that is a multiple of 16).
    struct {
        uint32_t element, bytes, slots, first;
    } table[] = {
        {24, 98304, 4072, 560},
        {12, 49152, 4049, 560},
        {16, 65536, 4061, 560},
        {32, 131072, 4078, 564},
    };
    // For the first row the slots end at 560 + 4072 x 24 = 98288, which leaves 16 bytes of the
    // 98304, too few for another 24-byte slot.
    for (auto t : table) {
        FixPageLayout l = ComputeFixPageLayout(0x10000, t.bytes, t.element, 4, 48);
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.slot_count, t.slots) << t.element;
        EXPECT_EQ(l.first_offset, t.first) << t.element;
        EXPECT_LE(l.end_offset, t.bytes);
    }
    // The 16-byte heap's slots end exactly at the block's end.
    EXPECT_EQ(ComputeFixPageLayout(0x10000, 65536, 16, 4, 48).end_offset, 65536u);
}

TEST(FixPageLayout, HeaderBitmapAndSlotsNeverOverlap) {
    for (uint32_t header : {48u, 64u, 72u, 100u}) {
        for (uint32_t align : {4u, 8u, 16u, 32u}) {
            for (uint32_t slot : {1u, 12u, 24u, 40u, 100u}) {
                for (uint32_t bytes : {64u, 200u, 4096u, 65536u}) {
                    // Alignment applies to the address and not to the offset. The base 0x1008 is a
                    // multiple of 8 only, so with alignment 16 or 32 the first offset has to make
                    // up the difference.
                    for (uintptr_t base : {uintptr_t(0x1000), uintptr_t(0x1008)}) {
                        FixPageLayout l = ComputeFixPageLayout(base, bytes, slot, align, header);
                        // Some combinations have no room for a slot, such as a 100-byte header in
                        // a 64-byte block; the other fields mean nothing then.
                        if (!l.ok) continue;
                        EXPECT_GE(l.first_offset, header + l.bitmap_bytes);
                        EXPECT_EQ((base + l.first_offset) % align, 0u);
                        EXPECT_LE(l.end_offset, bytes);
                        // The slots are packed without gaps.
                        EXPECT_EQ(l.end_offset - l.first_offset, l.slot_count * l.slot_size);
                        // One bit per slot, so the bitmap must have at least as many bits as there
                        // are slots.
                        EXPECT_GE(l.bitmap_bytes * 8, l.slot_count);
                    }
                }
            }
        }
    }
}

TEST(FixPageLayout, TooSmallForOneSlot) {
    EXPECT_FALSE(ComputeFixPageLayout(0, 51, 4, 4, 48).ok);  // 8 x 51 <= 415
    // Only 12 bytes follow the header, less than one 16-byte slot even before the bitmap takes its
    // share.
    EXPECT_FALSE(ComputeFixPageLayout(0, 60, 16, 4, 48).ok);
}

TEST(FixHeap, AllocFreeAndPageLifecycle) {
    FixHeap heap(24, 64, 8);
    ASSERT_EQ(heap.page_count(), 1u);
    // A request above the slot size is refused and leaves the count alone.
    EXPECT_EQ(heap.Alloc(25), nullptr);
    EXPECT_EQ(heap.used_count(), 0u);
    // A request for zero bytes still takes a real slot, which has to be freed like any other.
    void* zero = heap.Alloc(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(heap.Free(zero));
    EXPECT_FALSE(heap.Free(zero));  // twice
    EXPECT_TRUE(heap.Free(nullptr));
    int outside;
    EXPECT_FALSE(heap.Free(&outside));

    // Fill the first page.
    std::vector<void*> first_page;
    for (;;) {
        void* p = heap.Alloc(24);
        ASSERT_NE(p, nullptr);
        // The second page appears only when the first has no free slot, so this block is the first
        // one outside page one. It is freed before it could be stored, which leaves first_page
        // with the blocks of page one alone.
        if (heap.page_count() == 2) {
            // The block of the next allocation came from the new page's slot 0.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
            EXPECT_TRUE(heap.Free(p));  // page 2 is wholly free again: released
            break;
        }
        first_page.push_back(p);
    }
    EXPECT_EQ(heap.page_count(), 1u);
    // Blocks are distinct and aligned.
    std::set<void*> distinct(first_page.begin(), first_page.end());
    EXPECT_EQ(distinct.size(), first_page.size());

    // After freeing a block, the lowest free slot is reused.
    EXPECT_TRUE(heap.Free(first_page[5]));
    // Slot 5 is freed before slot 2, yet slot 2 is handed out first. Both are taken again here, so
    // the loop below frees each block exactly once.
    EXPECT_TRUE(heap.Free(first_page[2]));
    EXPECT_EQ(heap.Alloc(8), first_page[2]);
    EXPECT_EQ(heap.Alloc(8), first_page[5]);

    // Freeing every block of the only page keeps the page.
    for (void* p : first_page) EXPECT_TRUE(heap.Free(p));
    EXPECT_EQ(heap.page_count(), 1u);
    EXPECT_EQ(heap.used_count(), 0u);
}

TEST(FixHeap, InteriorAddressIsNotFreed) {
    FixHeap heap(24, 64, 8);
    char* p = static_cast<char*>(heap.Alloc(24));
    // An address inside a slot does not name the block. The refusal must leave the block in use,
    // or the proper free below would fail.
    EXPECT_FALSE(heap.Free(p + 4));
    EXPECT_EQ(heap.used_count(), 1u);
    EXPECT_TRUE(heap.Free(p));
}

TEST(FixHeap, StartsWithoutAPageWhenMemoryIsShort) {
    // The switch is static and so acts on all heaps. It is set before the constructor runs,
    // because that is where the first page is requested, and cleared before the heap tries again.
    FixHeap::SetPageAllocationFailsForTesting(true);
    FixHeap heap(16, 64, 8);
    EXPECT_EQ(heap.page_count(), 0u);
    EXPECT_EQ(heap.Alloc(16), nullptr);
    FixHeap::SetPageAllocationFailsForTesting(false);
    // A heap that began without a page asks for one at the next allocation.
    EXPECT_NE(heap.Alloc(16), nullptr);
    EXPECT_EQ(heap.page_count(), 1u);
}

TEST(FixHeap, ThreadsShareAHeap) {
    FixHeap heap(32, 128, 8);
    // Each thread holds up to 100 blocks at a time, so up to 300 are live together. A slot given
    // to two threads would make one of the frees fail, and a lost update would leave the final
    // count off zero.
    auto work = [&heap] {
        std::vector<void*> mine;
        for (int round = 0; round < 50; ++round) {
            for (int i = 0; i < 100; ++i) mine.push_back(heap.Alloc(32));
            for (void* p : mine) EXPECT_TRUE(heap.Free(p));
            mine.clear();
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(heap.used_count(), 0u);
}

struct Record {
    // The virtual destructor below lets a larger derived record be deleted through a Record
    // pointer.
    NESU_FIXHEAP_ALLOCATED(Record)
    virtual ~Record() = default;
    int64_t a = 1, b = 2;
};

struct BiggerRecord : Record {
    // Makes the object far larger than Record, while it still inherits Record's way of allocating.
    char extra[200] = {};
};

TEST(FixHeap, RecordTypesRouteToTheirHeap) {
    // The heap belongs to the type and outlives this test, so counts are compared with a starting
    // value instead of zero.
    size_t before = FixHeapFor<Record>().used_count();
    Record* r = new Record;
    EXPECT_EQ(FixHeapFor<Record>().used_count(), before + 1);
    Record* big = new BiggerRecord;  // too large for a slot: the general heap serves it
    EXPECT_EQ(FixHeapFor<Record>().used_count(), before + 1);
    // Capturing starts before the deletes, to show that neither raises an assertion, even for the
    // object that never came from the slots.
    AssertionCapture asserts;
    delete big;
    delete r;
    EXPECT_EQ(FixHeapFor<Record>().used_count(), before);
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_GE(FixHeapFor<Record>().slot_size(), sizeof(Record));
    EXPECT_EQ(FixHeapFor<Record>().alignment() % alignof(Record), 0u);
}

}  // namespace
}  // namespace nesu
