// Name lists, the variable blob and the COMMON block: their stored bytes
// and how damaged bytes are read.
#include "script/records/save_blobs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/records/save_records.h"
#include "tests/script/records/save_test_support.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using test::Bytes;
using test::Sjis;
using test::U;
using TextScript::VariableMap;

// Built from the byte range, so NULs inside the data are kept and a comparison covers the whole
// length.
std::string AsString(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }
// Views the string's bytes without copying them, so the string must outlive the span. A temporary
// passed in the same call, as the tests below do, lives until that call has returned.
std::span<const uint8_t> AsSpan(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Starts from an empty list, so the result holds just what the blob yields. DecodeNameList itself
// appends.
std::vector<std::u16string> DecodeNames(const std::string& blob) {
    std::vector<std::u16string> names;
    DecodeNameList(AsSpan(blob), names);
    return names;
}

struct NameListCase {
    const char* what;
    // The names go in through EncodeNameList and need not equal read_back: an empty name is
    // dropped, and one with a NUL inside comes back shortened.
    std::vector<std::u16string> names;
    std::string stored;
    std::vector<std::u16string> read_back;
};

TEST(SaveNameList, StoredBytesAndReadBack) {
    // Stored strings with NULs inside need an explicit length, because a plain literal would end
    // at its first NUL. "SCENE01\0A\0\0" has 11 bytes: 7 letters, NUL, 1 letter, NUL and the final
    // NUL.
    const NameListCase cases[] = {
        {"empty list is one zero byte", {}, std::string(1, '\0'), {}},
        {"names one after the other", {u"SCENE01", u"A"}, std::string("SCENE01\0A\0\0", 11), {u"SCENE01", u"A"}},
        {"names in CP932", {U("序章")}, Sjis("序章") + std::string(2, '\0'), {U("序章")}},
        {"an empty name would end the list: left out", {u"", u"B"}, std::string("B\0\0", 3), {u"B"}},
        {"a name ends at its first NUL", {std::u16string(u"AB\0C", 4)}, std::string("AB\0\0", 4), {u"AB"}},
    };
    for (const NameListCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> stored = EncodeNameList(c.names);
        EXPECT_EQ(AsString(stored), c.stored);
        EXPECT_EQ(DecodeNames(AsString(stored)), c.read_back);
    }
}

// A name counts once its own NUL has been seen. "AB\0CD" therefore yields AB alone, while
// "AB\0CD\0" yields both names even though the final NUL of the list is absent.
TEST(SaveNameList, DamagedListsEndWhereTheyStopMakingSense) {
    const std::string long_name(200, 'L');  // longer than the 31 bytes of the old reader
    const struct {
        const char* what;
        std::string stored;
        std::vector<std::u16string> names;
    } cases[] = {
        {"no bytes (a NULL column)", "", {}},
        {"no final NUL", std::string("AB\0CD\0", 6), {u"AB", u"CD"}},
        {"last name without terminator", std::string("AB\0CD", 5), {u"AB"}},
        {"only a name without terminator", "A01", {}},
        {"bytes after the final NUL are ignored", std::string("AB\0\0CD\0\0", 8), {u"AB"}},
        {"a long name is read whole", long_name + std::string(2, '\0'), {std::u16string(200, u'L')}},
        {"a lone lead byte decodes to the replacement", std::string("\x82\0\0", 3), {std::u16string(1, kReplacementChar)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeNames(c.stored), c.names);
    }
    // Decoded names are appended.
    std::vector<std::u16string> names{u"OLD"};
    DecodeNameList(AsSpan(std::string("NEW\0\0", 5)), names);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"OLD", u"NEW"}));
}

// Each record is the name in CP932, a NUL and four value bytes, lowest byte first. One more NUL
// ends the blob.
TEST(SaveVariableBlob, RecordsInMapOrderWithLittleEndianValues) {
    VariableMap map;
    map.Set(u"B", 2);
    map.Set(u"A", -2);
    map.Set(u"X", 0x01020304);  // listed first: smallest key
    map.Set(U("旗"), 7);
    const std::string stored = AsString(EncodeVariables(map));
    std::string expected;
    // The expected bytes follow the map's own iteration order, so this comparison checks the
    // record layout. The check of the first six bytes below is what pins X to the front.
    for (const auto& [key, v] : map.entries()) {
        expected += Utf16ToCp932(v->name) + std::string(1, '\0');
        // Made unsigned before shifting, so a negative value gives its two's complement bytes: -2
        // becomes 0xFFFFFFFE, stored as FE FF FF FF.
        const auto value = static_cast<uint32_t>(v->value);
        for (int i = 0; i < 4; ++i) expected.push_back(static_cast<char>(value >> (8 * i)));
    }
    expected.push_back('\0');
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(stored.substr(0, 6), Bytes({'X', 0, 4, 3, 2, 1}));
    EXPECT_NE(stored.find(Bytes({'A', 0, 0xFE, 0xFF, 0xFF, 0xFF})), std::string::npos);

    VariableMap back;
    // The result is the number of records read, one for each variable set above.
    EXPECT_EQ(DecodeVariables(AsSpan(stored), back), 4);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back.Find(0, u"A")->value, -2);
    EXPECT_EQ(back.Find(0, u"X")->value, 0x01020304);
    EXPECT_EQ(back.Find(0, U("旗"))->value, 7);
}

// A record with an empty name would begin with NUL, the same byte that ends the blob, and would
// hide K behind it. What remains is K, its NUL, four value bytes and the final NUL, seven bytes in
// all.
TEST(SaveVariableBlob, EmptyNamesAndTextVariablesAreNotStored) {
    VariableMap map;
    map.Set(u"", 5);
    map.Set(u"K", 1);
    EXPECT_EQ(AsString(EncodeVariables(map)), Bytes({'K', 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(AsString(EncodeVariables(VariableMap{})), std::string(1, '\0'));
}

// A record takes effect when its name, NUL and all four value bytes are present. With B cut after
// two value bytes, A stays set, B is not created and the count is 1.
TEST(SaveVariableBlob, DamagedBlobsSetWhatComesBeforeTheDamage) {
    const std::string long_name(300, 'N');  // longer than the 127 bytes of the old reader
    const struct {
        const char* what;
        std::string stored;
        std::vector<std::pair<std::u16string, int>> set;
    } cases[] = {
        {"only the final NUL", std::string(1, '\0'), {}},
        {"no bytes", "", {}},
        {"record cut inside its value", Bytes({'A', 0, 1, 0, 0, 0, 'B', 0, 2, 0}), {{u"A", 1}}},
        {"name without terminator", Bytes({'A', 0, 1, 0, 0, 0, 'B', 'C'}), {{u"A", 1}}},
        {"no final NUL", Bytes({'A', 0, 1, 0, 0, 0}), {{u"A", 1}}},
        {"long name read whole", long_name + Bytes({0, 9, 0, 0, 0, 0}), {{std::u16string(300, u'N'), 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VariableMap map;
        // The map starts empty and the names in a case differ, so the returned count and the map's
        // size must both equal the number of expected pairs.
        EXPECT_EQ(DecodeVariables(AsSpan(c.stored), map), static_cast<int>(c.set.size()));
        ASSERT_EQ(map.size(), c.set.size());
        for (const auto& [name, value] : c.set) {
            // Checked fatally first, since the next line dereferences the pointer.
            ASSERT_NE(map.Find(0, name), nullptr);
            EXPECT_EQ(map.Find(0, name)->value, value);
        }
    }
}

// Names match without regard to case: the stored FLAG finds the variable flag, changes its value
// from 1 to 5 and leaves its spelling alone. No second variable appears.
TEST(SaveVariableBlob, LoadingSetsExistingVariablesWithoutRenamingThem) {
    VariableMap map;
    map.Set(u"flag", 1);
    DecodeVariables(AsSpan(Bytes({'F', 'L', 'A', 'G', 0, 5, 0, 0, 0, 0})), map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.Find(0, u"FLAG")->name, u"flag");
    EXPECT_EQ(map.Find(0, u"FLAG")->value, 5);
}

class ReadFlagsTest : public ::testing::Test {
protected:
    // CommonData is shared by the whole program, so it is cleared before and after each test. Bits
    // left set would otherwise reach the next one.
    void SetUp() override { ClearCommonData(); }
    void TearDown() override { ClearCommonData(); }
};

TEST_F(ReadFlagsTest, FlagNIsBit0x80ShiftedByNMod8OfByteNDiv8) {
    const struct {
        int flag;
        int byte;
        uint8_t bit;
    } cases[] = {{0, 0, 0x80}, {7, 0, 0x01}, {9, 1, 0x40}, {16383, 2047, 0x01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        ClearCommonData();
        EXPECT_FALSE(ReadFlags::Test(c.flag));
        ReadFlags::Set(c.flag);
        EXPECT_TRUE(ReadFlags::Test(c.flag));
        // Looks at the whole table, so a Set that also touched a neighbouring byte would fail here
        // although Test answers correctly.
        for (int i = 0; i < 2048; ++i) EXPECT_EQ(CommonData.readFlags[i], i == c.byte ? c.bit : 0) << "byte " << i;
    }
}

TEST_F(ReadFlagsTest, NumbersOutsideTheTableAreNeverSet) {
    // The table has 2048 * 8 = 16384 flags, numbered from 0, so -1 and 16384 are the nearest
    // numbers outside it.
    for (int n : {-1, 16384, 1 << 30}) {
        ReadFlags::Set(n);
        EXPECT_FALSE(ReadFlags::Test(n));
    }
    const COMMONDATA cleared = [] {
        COMMONDATA c;
        ClearCommonData(c);
        return c;
    }();
    // Comparing the whole block also catches a write that landed beside the flag table, in the
    // slot number or the names.
    EXPECT_EQ(std::memcmp(&CommonData, &cleared, sizeof cleared), 0);
}

TEST(CommonDataCopy, KeepsWhatCountsAndZeroesTheRest) {
    COMMONDATA from;
    std::memset(&from, 0x5A, sizeof from);  // stale bytes everywhere
    from.lastSlot = 12;
    from.firstName[0] = u'A';
    from.firstName[1] = 0;                     // "A", then stale units
    std::fill(std::begin(from.lastName), std::end(from.lastName), u'B');  // no terminator
    from.readFlags[3] = 0x81;
    COMMONDATA to;
    // A different filler from the source's, so a byte the copy skipped (0xEE) can be told from a
    // stale one it carried over (0x5A).
    std::memset(&to, 0xEE, sizeof to);
    CopyCommonData(to, from);
    EXPECT_EQ(to.lastSlot, 12);
    EXPECT_EQ(std::u16string(to.firstName), u"A");
    for (int i = 1; i < kHeroNameChars; ++i) EXPECT_EQ(to.firstName[i], 0);
    EXPECT_EQ(std::u16string(to.lastName), std::u16string(63, u'B'));  // cut to 63 and terminated
    EXPECT_EQ(std::memcmp(to.readFlags, from.readFlags, sizeof to.readFlags), 0);
    // With source and target the same, a copy that zeroed the target before reading would lose the
    // name.
    CopyCommonData(to, to);  // one block as both
    EXPECT_EQ(std::u16string(to.firstName), u"A");
}

}  // namespace
}  // namespace nesu
