// The dirty list in union and list modes.
#include <gtest/gtest.h>

#include <vector>

#include "dxdraw/dxdraw/dirty_rect_list.h"

namespace nesu {
namespace {

// Mode 0 keeps one rectangle that grows to cover what is added; mode 1 keeps separate entries. Add
// answers with the number of entries afterwards, so a dropped rectangle shows as an unchanged
// count.
TEST(DirtyRectList, AddTable) {
    struct Case {
        const char* what;
        uint32_t mode;
        int32_t capacity;
        std::vector<RECT> added;
        std::vector<int32_t> counts;  // answer of each Add
        std::vector<RECT> entries;    // the list afterwards
    };
    // An entry covered by a later, larger one is zeroed in place, not removed: adding {0,0,10,10}
    // after {2,2,5,5} answers 2 and leaves {0,0,0,0} at index 0. A rectangle is empty when right
    // is not beyond left, as in {50,50,40,60}. At capacity 2 a third separate rectangle is dropped
    // and the count stays 2.
    const Case cases[] = {
        {"union of a move", 0, 500, {{0, 0, 10, 10}, {100, 0, 110, 10}}, {1, 1}, {{0, 0, 110, 10}}},
        {"union: first add is exact", 0, 500, {{3, 4, 5, 6}}, {1}, {{3, 4, 5, 6}}},
        {"union: empty first", 0, 500, {{5, 5, 5, 9}}, {1}, {{0, 0, 0, 0}}},
        {"union: empty adds nothing", 0, 500, {{1, 1, 4, 4}, {50, 50, 40, 60}}, {1, 1}, {{1, 1, 4, 4}}},
        {"union: empty then real", 0, 500, {{9, 9, 0, 0}, {2, 3, 4, 5}}, {1, 1}, {{2, 3, 4, 5}}},
        {"union: negative corners", 0, 500, {{-10, -10, 20, 20}, {0, 0, 30, 5}}, {1, 1}, {{-10, -10, 30, 20}}},
        {"list: contained is dropped", 1, 500, {{0, 0, 10, 10}, {2, 2, 5, 5}}, {1, 1}, {{0, 0, 10, 10}}},
        {"list: containing empties the old", 1, 500, {{2, 2, 5, 5}, {0, 0, 10, 10}}, {1, 2},
         {{0, 0, 0, 0}, {0, 0, 10, 10}}},
        {"list: apart", 1, 500, {{0, 0, 1, 1}, {5, 5, 6, 6}, {0, 0, 1, 1}}, {1, 2, 2},
         {{0, 0, 1, 1}, {5, 5, 6, 6}}},
        {"list: full", 1, 2, {{0, 0, 1, 1}, {5, 5, 6, 6}, {9, 9, 10, 10}}, {1, 2, 2},
         {{0, 0, 1, 1}, {5, 5, 6, 6}}},
        {"union: no room", 0, 0, {{0, 0, 1, 1}}, {0}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DirtyRectList list(k.capacity);
        list.Reset(k.mode);
        for (size_t i = 0; i < k.added.size(); ++i) EXPECT_EQ(list.Add(&k.added[i]), k.counts[i]) << i;
        ASSERT_EQ(list.count(), static_cast<int32_t>(k.entries.size()));
        for (size_t i = 0; i < k.entries.size(); ++i) EXPECT_EQ(list.rects()[i], k.entries[i]) << i;
    }
}

// After Reset the union starts from nothing, so adding b gives exactly b and not {0,0,210,210}.
// Index 0 can be read right after a Reset and holds zeros before the first Add.
TEST(DirtyRectList, ResetStartsAgainInTheGivenMode) {
    DirtyRectList list(500);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.mode(), 0u);
    RECT a{0, 0, 100, 100}, b{200, 200, 210, 210};
    list.Add(&a);
    list.Reset(0);
    EXPECT_EQ(list.Add(&b), 1);
    EXPECT_EQ(list.rects()[0], b);
    list.Reset(1);
    EXPECT_EQ(list.mode(), 1u);
    EXPECT_EQ(list.rects()[0], (RECT{}));
    list.Add(&a);
    EXPECT_EQ(list.Add(&b), 2);
}

}  // namespace
}  // namespace nesu
