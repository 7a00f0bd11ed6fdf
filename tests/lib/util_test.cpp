/*
 * Checks a lock-protected random generator, a byte swap of two buffers, a rectangle lookup by
 * point and the taking apart and rebuilding of paths. The generator's state outlives a single
 * test, so the tests that draw from it set it to 1 at the start and again at the end.
 */
#include "lib/util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <thread>

#include "lib/path.h"

namespace nesu {
namespace {

TEST(LockedRand, FixedSequenceFromSeedOne) {
    SetLockedRandStateForTesting(1);
    EXPECT_EQ(LockedRand(), 41);
    EXPECT_EQ(LockedRand(), 18467);
    EXPECT_EQ(LockedRand(), 6334);
    SetLockedRandStateForTesting(1);
}

TEST(LockedRand, ThreadsDrawDistinctSteps) {
    SetLockedRandStateForTesting(1);
    // A run on one thread gives the reference: the 2000 values that the two threads must share
    // between them.
    std::vector<int> expected;
    for (int i = 0; i < 2000; ++i) expected.push_back(LockedRand());
    SetLockedRandStateForTesting(1);
    // Each vector is filled by one thread and read only after the join, so it needs no lock of its
    // own.
    std::vector<int> a, b;
    std::thread ta([&] {
        for (int i = 0; i < 1000; ++i) a.push_back(LockedRand());
    });
    std::thread tb([&] {
        for (int i = 0; i < 1000; ++i) b.push_back(LockedRand());
    });
    ta.join();
    tb.join();
    std::vector<int> all = a;
    all.insert(all.end(), b.begin(), b.end());
    // How the draws fall between the threads varies from run to run, so only the sorted values can
    // be compared. A step taken twice would show as one value too many and another missing.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);  // every step taken exactly once
    SetLockedRandStateForTesting(1);
}

TEST(SwapMemory, AllLengths) {
    // Lengths 0 to 10 in 16-byte buffers leave at least six bytes after the swapped part, which
    // must stay as they were.
    for (size_t n = 0; n < 11; ++n) {
        char a[16], b[16];
        for (size_t i = 0; i < 16; ++i) {
            a[i] = static_cast<char>('a' + i);
            b[i] = static_cast<char>('A' + i);
        }
        SwapMemory(a, b, n);
        for (size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(a[i], static_cast<char>(i < n ? 'A' + i : 'a' + i));
            EXPECT_EQ(b[i], static_cast<char>(i < n ? 'a' + i : 'A' + i));
        }
    }
}

TEST(FindRectAtPoint, EdgesAndOverlaps) {
    RECT rects[] = {{0, 0, 10, 10}, {5, 5, 20, 20}, {100, 100, 101, 101}};
    EXPECT_EQ(FindRectAtPoint(rects, 3, 0, 0), 0);
    EXPECT_EQ(FindRectAtPoint(rects, 3, 7, 7), 0);  // overlap: lowest index
    EXPECT_EQ(FindRectAtPoint(rects, 3, 10, 7), 1);  // right edge of 0 is outside it
    // x is inside the second rectangle, but y equals its bottom, which is already outside.
    EXPECT_EQ(FindRectAtPoint(rects, 3, 19, 20), -1);  // bottom edge
    // A rectangle one unit wide and high contains just its top left point.
    EXPECT_EQ(FindRectAtPoint(rects, 3, 100, 100), 2);
    EXPECT_EQ(FindRectAtPoint(rects, 0, 0, 0), -1);
    EXPECT_EQ(FindRectAtPoint(rects, -1, 0, 0), -1);
}

TEST(ReplacePathParts, SplitsAndRebuilds) {
    // A null part keeps what the path has, and an empty string removes it. A missing dot or slash
    // is added: bak gives file.bak, while .ext does not get a second dot.
    struct {
        const char16_t* path;
        const char16_t *drive, *dir, *name, *ext;
        std::u16string want;
    } table[] = {
        {u"C:\\game\\data\\bg01.png", u"", u"", nullptr, u"", u"bg01"},
        {u"script/data/ev/ev01a.jpg", u"", u"", nullptr, u"", u"ev01a"},
        {u"a/b.c/name", u"", u"", nullptr, u"", u"name"},  // a dot in a folder is no extension
        {u"dir/file.tar.gz", nullptr, nullptr, nullptr, nullptr, u"dir/file.tar.gz"},
        {u"dir/file.txt", nullptr, nullptr, nullptr, u"bak", u"dir/file.bak"},
        {u"dir/file.txt", nullptr, u"other", nullptr, nullptr, u"other/file.txt"},
        {u"dir/file.txt", nullptr, nullptr, u"new", u"", u"dir/new"},
        {u"D:file", nullptr, nullptr, nullptr, u".ext", u"D:file.ext"},
        {u"", nullptr, nullptr, nullptr, nullptr, u""},
        {u"/abs/", nullptr, nullptr, u"x", nullptr, u"/abs/x"},
    };
    for (const auto& t : table) {
        char16_t out[kMaxPath];
        EXPECT_TRUE(ReplacePathParts(out, t.path, t.drive, t.dir, t.name, t.ext));
        EXPECT_EQ(std::u16string(out), t.want) << std::u16string(t.path).size();
    }
    EXPECT_EQ(BareName(u"script\\ev\\EV01.TXT"), u"EV01");
}

TEST(ReplacePathParts, LongPartsAreBounded) {
    std::u16string dir(300, u'd');
    std::u16string path = dir + u"/" + std::u16string(300, u'n') + u"." + std::u16string(300, u'e');
    char16_t out[kMaxPath];
    // The parts add up to 902 units. False reports the cut, and the output is still terminated at
    // kMaxPath - 1 units.
    EXPECT_FALSE(ReplacePathParts(out, path.c_str(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::u16string(out).size(), kMaxPath - 1);
    PathParts p = SplitPath(path);
    // SplitPath limits each part on its own to 255 units.
    EXPECT_EQ(p.dir.size(), 255u);
    EXPECT_EQ(p.name.size(), 255u);
    EXPECT_EQ(p.ext.size(), 255u);
}

}  // namespace
}  // namespace nesu
