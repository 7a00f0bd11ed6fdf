/*
 * Checks that archive members come back byte for byte in flat, zlib and LZSS form, and that
 * damaged or wrongly sized ones are refused. Most tests build a tree of SafNode values, write it
 * as an archive into a TempFolder, open it with OpenSafArchive and read it through ReadMember, or
 * through OpenCompressed where the produced count matters. Raw puts prepared bytes and a freely
 * chosen unpacked size into the tree, which is how broken streams get into an archive. DecodeLzss
 * is also tested on its own, against fixed streams and a second decoder.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "lib/archive/compressed_file.h"
#include "lib/archive/lzss.h"
#include "tests/support/lzss_reference.h"
#include "tests/lib/archive_fixture.h"

namespace nesu {
namespace {

using namespace test;

// A zlib stream of data made of stored blocks (at most 65535 bytes each),
// so that its size is 6 + 5 x blocks + data size exactly.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& data, size_t block) {
    // The two header bytes and the four checksum bytes at the end make up the fixed 6 of the size
    // formula.
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    // The test comes last so that empty data still gives one final block of length zero; a deflate
    // stream has to end with a block marked as last.
    do {
        const size_t n = std::min(block, data.size() - at);
        const bool last = at + n == data.size();
        // Bit 0 marks the last block and the two type bits are zero for a stored block. The length
        // follows low byte first and then its complement: 65535 is written as FF FF 00 00.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(~n));
        out.push_back(static_cast<uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(at), data.begin() + static_cast<ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    // The Adler-32 sum covers the unpacked data and is stored high byte first, the reverse of the
    // block lengths.
    const uLong adler = adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size()));
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(adler >> shift));
    return out;
}

SafNode Raw(std::u16string name, std::vector<uint8_t> stored, uint32_t unpacked) {
    // The node starts without content of its own. Nothing here compares the size with the stream,
    // so the two may disagree on purpose.
    SafNode n = File(std::move(name), {});
    n.raw_stored = std::move(stored);
    n.raw_unpacked_size = unpacked;
    return n;
}

TEST(ZipMember, BothPathsGiveTheBytes) {
    // 0x1FFFF packed bytes take the one-call path, 0x20000 the streamed one.
    const std::vector<uint8_t> a = RandomBytes(0x1FFFF - 16, 1), b = RandomBytes(0x20000 - 16, 1);
    // The 131055 bytes of a fit into two blocks, which gives 6 + 2 x 5 + 131055 = 131071 =
    // 0x1FFFF. b has one byte more and lands exactly on 0x20000.
    const std::vector<uint8_t> za = StoredZlib(a, 65535), zb = StoredZlib(b, 65535);
    ASSERT_EQ(za.size(), 0x1FFFFu);
    ASSERT_EQ(zb.size(), 0x20000u);
    const std::vector<uint8_t> big = RandomBytes(700000, 2);   // several input buffers
    const std::vector<uint8_t> text = TextBytes(2000000, 3);  // many output steps per input buffer
    SafNode root = Folder(u"", {Raw(u"a", za, static_cast<uint32_t>(a.size())),
                                Raw(u"b", zb, static_cast<uint32_t>(b.size())),
                                File(u"big", big, Packing::Packed), File(u"text", text, Packing::Packed),
                                File(u"small", Bytes("tiny"), Packing::Packed)});
    // Declared before the archives, so it is destroyed after them.
    TempFolder folder;
    for (int generation : {5, 6}) {
        ComPtr<IArchive> arc(OpenSafArchive(WriteSaf(folder, "z.saf", root, Gen(generation))));
        ASSERT_TRUE(arc);
        EXPECT_EQ(ReadMember(arc.get(), u"a"), a);
        EXPECT_EQ(ReadMember(arc.get(), u"b"), b);
        EXPECT_EQ(ReadMember(arc.get(), u"big"), big);
        EXPECT_EQ(ReadMember(arc.get(), u"text"), text);
        EXPECT_EQ(ReadMember(arc.get(), u"small"), Bytes("tiny"));
    }
}

TEST(ZipMember, DamagedStreamsAndWrongSizesGiveNull) {
    const std::vector<uint8_t> small = TextBytes(50000, 4), large = RandomBytes(400000, 5);
    const std::vector<uint8_t> zs = safpack::DeflateBytes(small), zl = safpack::DeflateBytes(large);
    // The packed sizes must lie on either side of 0x20000, or the _s and _l cases would not cover
    // both reading paths.
    ASSERT_LT(zs.size(), 0x20000u);
    ASSERT_GE(zl.size(), 0x20000u);
    // Takes the vector by value, as flip does, so zs and zl stay whole for the other cases.
    auto cut = [](std::vector<uint8_t> v, size_t n) {
        v.resize(n);
        return v;
    };
    auto flip = [](std::vector<uint8_t> v, size_t at) {
        v[at] ^= 0x55;
        return v;
    };
    const uint32_t ns = static_cast<uint32_t>(small.size()), nl = static_cast<uint32_t>(large.size());
    struct Case {
        const char16_t* name;
        SafNode node;
        const std::vector<uint8_t>* expect;  // null: no result
    };
    std::vector<Case> cases;
    cases.push_back({u"intact_s", Raw(u"intact_s", zs, ns), &small});
    cases.push_back({u"intact_l", Raw(u"intact_l", zl, nl), &large});
    cases.push_back({u"cut_s", Raw(u"cut_s", cut(zs, zs.size() / 2), ns), nullptr});
    // Five bytes are the four of the checksum and one of the deflate data itself. The no_trailer
    // cases below take off just the four and still succeed.
    cases.push_back({u"cut_l", Raw(u"cut_l", cut(zl, zl.size() - 5), nl), nullptr});
    // 0x78 ^ 0x55 is 0x2D, whose low four bits no longer give method 8, deflate, so the header is
    // already refused.
    cases.push_back({u"bad_s", Raw(u"bad_s", flip(zs, 0), ns), nullptr});
    // The damage lies far into the stream, so good output has been produced before it and the
    // member must still fail as a whole.
    cases.push_back({u"bad_l", Raw(u"bad_l", flip(zl, 300000), nl), nullptr});
    cases.push_back({u"long_s", Raw(u"long_s", zs, ns + 1), nullptr});  // the stream ends early
    cases.push_back({u"long_l", Raw(u"long_l", zl, nl + 100000), nullptr});
    // A recorded size below the content: the stream would produce more than
    // its size, which fails rather than giving the member cut.
    cases.push_back({u"short_s", Raw(u"short_s", zs, ns - 10), nullptr});
    cases.push_back({u"short_l", Raw(u"short_l", zl, nl - 40000), nullptr});
    cases.push_back({u"one_short_s", Raw(u"one_short_s", zs, ns - 1), nullptr});
    cases.push_back({u"one_short_l", Raw(u"one_short_l", zl, nl - 1), nullptr});
    // A stream whose trailer is missing still gave all its bytes.
    cases.push_back({u"no_trailer_s", Raw(u"no_trailer_s", cut(zs, zs.size() - 4), ns), &small});
    cases.push_back({u"no_trailer_l", Raw(u"no_trailer_l", cut(zl, zl.size() - 4), nl), &large});
    cases.push_back({u"garbage", Raw(u"garbage", Bytes("not a zlib stream"), 100), nullptr});
    cases.push_back({u"nothing", Raw(u"nothing", {}, 100), nullptr});

    SafNode root = Folder(u"", {});
    for (const Case& c : cases) root.children.push_back(c.node);
    TempFolder folder;
    ComPtr<IArchive> arc(OpenSafArchive(WriteSaf(folder, "z.saf", root, Gen(6))));
    ASSERT_TRUE(arc);
    for (const Case& c : cases) {
        auto got = ReadMember(arc.get(), c.name);
        EXPECT_EQ(got.has_value(), c.expect != nullptr) << Utf16ToUtf8(c.name);
        // Both must be present before they are compared; a mismatch in presence has already been
        // reported by the check above.
        if (got && c.expect) {
            EXPECT_TRUE(*got == *c.expect) << Utf16ToUtf8(c.name);
        }
        // The reader itself reports the real count (0 for a failure).
        ComPtr<ICompressedFile> z(arc->OpenCompressed(c.name));
        // ReadAll is given no length, so the buffer has to hold GetSize bytes before the call.
        std::vector<uint8_t> room(z->GetSize());
        const uint64_t produced = z->ReadAll(room.data());
        if (!c.expect) {
            // The exact count is left open here. What counts is that a failed read can never look
            // like a complete one.
            EXPECT_NE(produced, z->GetSize()) << Utf16ToUtf8(c.name);
        }
    }
}

TEST(FlatMember, ReportsTheBytesReallyRead) {
    SafNode root = Folder(u"", {File(u"data", RandomBytes(10000, 6))});
    TempFolder folder;
    const std::u16string path = WriteSaf(folder, "f.saf", root, Gen(6));
    ComPtr<IArchive> arc(OpenSafArchive(path));
    ComPtr<ICompressedFile> flat(arc->OpenCompressed(u"data"));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->GetSize(), 10000u);
    std::vector<uint8_t> out(10000);
    EXPECT_EQ(flat->ReadAll(out.data()), 10000u);
    // The file shrinks under the open member: the count says so.
    ASSERT_EQ(::truncate(Utf16ToUtf8(path).c_str(), 2048 + 6000), 0);
    // The member's data begins at byte 2048, so the cut file still holds 6000 of its 10000 bytes.
    // The second ReadAll starts at the beginning of the member again and does not go on from where
    // the first one ended.
    EXPECT_EQ(flat->ReadAll(out.data()), 6000u);
}

// --- LZSS --------------------------------------------------------------------

using test::RingDecode;

// Flag bits are taken from the lowest up: 1 is a literal, 0 a two-byte match. The first match byte
// and the high half of the second form a 12-bit ring position, and the low half is the length less
// 3. Writing starts at 0xFEE, so 01 'x' EE F0 puts x there and then copies 3 bytes from 0xFEE,
// each copied byte feeding the next, which gives four x in all.
TEST(DecodeLzss, FixedStreams) {
    struct Case {
        const char* what;
        std::vector<uint8_t> source;
        uint32_t room;
        std::vector<uint8_t> expect;
    } cases[] = {
        {"eight literals", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 16, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"overlapping match after one literal", {0x01, 'x', 0xEE, 0xF0}, 16, {'x', 'x', 'x', 'x'}},
        {"match into the zeroed ring", {0x00, 0x00, 0x0F}, 32, std::vector<uint8_t>(18, 0)},
        {"ring tail before it is written", {0x02, 0xF0, 0xF2, 'a'}, 8, {0, 0, 0, 0, 0, 'a'}},
        {"destination full mid-match", {0x01, 'x', 0xEE, 0xFF}, 5, {'x', 'x', 'x', 'x', 'x'}},
        {"match cut off after one byte", {0x01, 'y', 0xEE}, 8, {'y'}},
        {"literal missing", {0x03, 'z'}, 8, {'z'}},
        {"empty source", {}, 8, {}},
        {"no room", {0xFF, 1, 2}, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.room + 1, 0xCC);  // one canary byte after the room
        const uint32_t n = DecodeLzss(out.data(), c.room, c.source.data(), static_cast<uint32_t>(c.source.size()));
        EXPECT_EQ(n, c.expect.size()) << c.what;
        EXPECT_TRUE(std::equal(c.expect.begin(), c.expect.end(), out.begin())) << c.what;
        // Shows that a match longer than the space left is cut: in the mid-match case 18 bytes are
        // asked for and 4 fit.
        EXPECT_EQ(out[c.room], 0xCC) << c.what;
    }
}

TEST(DecodeLzss, AgreesWithTheRingDecoderOnRandomStreams) {
    // The fixed seed gives the same streams on each run, so the round number in a failure message
    // is enough to find the case again.
    std::mt19937 rng(42);
    for (int round = 0; round < 400; ++round) {
        const uint32_t length = rng() % 3000;
        // On even rounds the bytes are masked to six bits, so bits 6 and 7 of a flag byte are
        // clear and the last two of its eight items are matches. Odd rounds use the full byte
        // range.
        std::vector<uint8_t> in(length);
        // Mostly matches with few flags set, so that copies wrap the ring.
        for (auto& b : in) b = static_cast<uint8_t>(round % 2 ? rng() : rng() & 0x3F);
        // Drawn apart from the input length, so that some rounds can run out of input and others
        // out of space.
        const uint32_t room = rng() % 20000;
        std::vector<uint8_t> fast(room + 1, 0xAB), slow(room + 1, 0xAB);
        const uint32_t nf = DecodeLzss(fast.data(), room, in.data(), length);
        const uint32_t ns = RingDecode(slow.data(), room, in.data(), length);
        ASSERT_EQ(nf, ns) << round;
        // Both buffers start as 0xAB, so comparing them whole, unused tail included, also catches
        // a write by one decoder beyond its count.
        ASSERT_EQ(fast, slow) << round;
    }
}

TEST(EggMember, LzssMembersReadBackAndTruncationFails) {
    const std::vector<uint8_t> text = TextBytes(100000, 8);
    SafNode root = Folder(u"", {File(u"text", text, Packing::Packed), File(u"tiny", Bytes("ab"), Packing::Packed)});
    TempFolder folder;
    std::vector<uint8_t> bytes = BuildBytes(root, Gen(6, true));
    folder.Write("e.saf", bytes);
    ComPtr<IArchive> arc(OpenSafArchive(folder.U16("e.saf")));
    ASSERT_TRUE(arc);
    EXPECT_EQ(ReadMember(arc.get(), u"text"), text);
    EXPECT_EQ(ReadMember(arc.get(), u"tiny"), Bytes("ab"));

    // The same stream recorded with a larger unpacked size decodes short.
    const std::vector<uint8_t> packed = safpack::EncodeLzss(text);
    SafNode bad = Folder(u"", {Raw(u"long", packed, static_cast<uint32_t>(text.size() + 1)),
                               Raw(u"cut", std::vector<uint8_t>(packed.begin(), packed.begin() + 1000),
                                   static_cast<uint32_t>(text.size()))});
    ComPtr<IArchive> b(OpenSafArchive(WriteSaf(folder, "bad.saf", bad, Gen(6, true))));
    ASSERT_TRUE(b);
    // An LZSS stream carries no checksum, so a count below the recorded size is the sign that
    // something is missing. Here the two differ by a single byte.
    EXPECT_FALSE(ReadMember(b.get(), u"long"));
    EXPECT_FALSE(ReadMember(b.get(), u"cut"));
    ComPtr<ICompressedFile> egg(b->OpenCompressed(u"cut"));
    std::vector<uint8_t> room(text.size());
    const uint64_t n = egg->ReadAll(room.data());
    // The reader hands out the count of what it decoded before the input ended, while ReadMember
    // turns that same shortfall into no result.
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, text.size());
}

// --- whole members -----------------------------------------------------------

TEST(ReadArchiveMember, SizesBuffersAndLimits) {
    SafNode root = Folder(u"", {
                                   File(u"five", Bytes("hello")),
                                   File(u"packed", Bytes("hello hello hello"), Packing::Packed),
                                   File(u"empty", {}),
                                   Raw(u"huge", safpack::DeflateBytes(Bytes("x")), 300u << 20),  // over the cap
                                   Raw(u"liar", safpack::DeflateBytes(Bytes("x")), 100u << 20),  // under it
                               });
    TempFolder folder;
    ComPtr<IArchive> arc(OpenSafArchive(WriteSaf(folder, "r.saf", root, Gen(6))));
    ASSERT_TRUE(arc);

    uint32_t size = 0;
    // With no buffer passed in, the result is allocated and the caller has to free it with
    // std::free.
    auto* text = static_cast<char*>(ReadArchiveText(arc.get(), u"five", nullptr, &size));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, 5u);
    // The sixth character is the terminator, which is written but not counted in size. The
    // explicit length keeps std::string from stopping at the zero.
    EXPECT_EQ(std::string(text, 6), std::string("hello\0", 6));
    std::free(text);

    char mine[32];
    std::memset(mine, '#', sizeof mine);
    EXPECT_EQ(ReadArchiveText(arc.get(), u"packed", mine, &size), mine);
    EXPECT_EQ(size, 17u);
    EXPECT_EQ(std::string(mine, 18), std::string("hello hello hello\0", 18));
    // The fill is needed again because byte 5 still holds the space of "hello hello", and the
    // check below looks for an untouched byte there.
    std::memset(mine, '#', sizeof mine);
    EXPECT_EQ(ReadArchiveMember(arc.get(), u"five", mine, &size), mine);
    EXPECT_EQ(mine[5], '#');  // no terminator without asking

    // An empty member gives a non-null pointer and size 0, which sets it apart from a failure,
    // where the pointer is null.
    void* empty = ReadArchiveText(arc.get(), u"empty", nullptr, &size);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(static_cast<char*>(empty)[0], 0);
    std::free(empty);
    EXPECT_TRUE(ReadMember(arc.get(), u"empty").has_value());

    // A marker value: it must still be there after the loop, which shows that failed calls leave
    // size alone.
    size = 77;
    // liar stays below the cap, but its stream gives one byte where 100 MiB are recorded. five/x
    // uses a file as if it were a folder.
    for (const char16_t* name : {u"huge", u"liar", u"missing", u"five/x"}) {
        EXPECT_EQ(ReadArchiveMember(arc.get(), name, nullptr, &size), nullptr) << Utf16ToUtf8(name);
        EXPECT_EQ(ReadArchiveText(arc.get(), name, nullptr, &size), nullptr) << Utf16ToUtf8(name);
    }
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(ReadArchiveMember(nullptr, u"five", nullptr, &size), nullptr);
    EXPECT_NE(ReadArchiveMember(arc.get(), u"five", mine, nullptr), nullptr);  // size is optional
}

}  // namespace
}  // namespace nesu
