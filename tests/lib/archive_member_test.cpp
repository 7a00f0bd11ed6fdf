/*
 * Exercises archive members through their COM-style interfaces: seeking, reading, cloning,
 * mapping, reference counts and use from two threads, then archives backed by a plain folder. The
 * MemberTest fixture writes one generation 6 archive to a temporary folder and opens it, and the
 * tests draw file, mapping and compressed objects from it. Returned pointers carry a reference
 * that a ComPtr takes over or the test releases by hand. The folder tests build their own tree and
 * compare what ReadMember returns with what was written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "lib/archive/saf_format.h"
#include "tests/lib/archive_fixture.h"

namespace nesu {
namespace {

using namespace test;

// AddRef and Release both return the new count, so the pair leaves the object unchanged and the
// value of Release is the count before the call. The object needs another live reference, or this
// Release would destroy it.
uint32_t CountOf(IUnknown* o) {
    o->AddRef();
    return o->Release();
}

class MemberTest : public ::testing::Test {
protected:
    void SetUp() override {
        big_ = RandomBytes(20000, 5);
        // "big" starts at sector 1: not on a page boundary.
        SafNode root = Folder(u"", {File(u"big", big_), File(u"ten", Bytes("0123456789")), File(u"empty", {}),
                                    File(u"text", TextBytes(300000, 9), Packing::Packed)});
        path_ = WriteSaf(folder_, "m.saf", root, Gen(6));
        archive_.reset(OpenSafArchive(path_));
        ASSERT_TRUE(archive_);
    }
    // Members are destroyed in reverse order of declaration, so archive_ lets go of the archive
    // before folder_ is destroyed. Keep folder_ first.
    TempFolder folder_;
    std::u16string path_;
    ComPtr<IArchive> archive_;
    std::vector<uint8_t> big_;
};

TEST_F(MemberTest, SeekStaysInsideTheMember) {
    ComPtr<IArchiveFile> f(archive_->OpenFile(u"ten"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetSize(), 10u);
    // Origin 0 counts from the start, 1 from the current position and 2 from the last byte, not
    // from the size: offset -3 from origin 2 gives 9 - 3 = 6. Valid targets are 0 to 9, so 10 is
    // refused. Origins 3 and -1 are refused, and the INT64 rows make sure that a huge offset, such
    // as 4 + INT64_MAX, fails instead of wrapping into range.
    struct {
        int64_t start;  // position before the call
        int64_t offset;
        int origin;
        int64_t result;
    } cases[] = {
        {0, 0, 0, 0},   {0, 9, 0, 9},   {0, 10, 0, -1}, {0, -1, 0, -1},       {0, 0, 2, 9},
        {0, -3, 2, 6},  {0, 1, 2, -1},  {0, -9, 2, 0},  {0, -10, 2, -1},      {4, 3, 1, 7},
        {4, -4, 1, 0},  {4, -5, 1, -1}, {4, 6, 1, -1},  {4, 0, 3, -1},        {4, 0, -1, -1},
        {4, INT64_MAX, 1, -1},          {4, INT64_MIN, 2, -1},                {4, INT64_MIN, 1, -1},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(f->Seek(c.start, 0), c.start);
        EXPECT_EQ(f->Seek(c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
        EXPECT_EQ(f->Tell(), c.result >= 0 ? c.result : c.start) << "a failed Seek keeps the position";
    }

    ComPtr<IArchiveFile> e(archive_->OpenFile(u"empty"));
    ASSERT_TRUE(e);
    // An empty member has no last byte and no valid position, so even a Seek to 0 fails from each
    // origin.
    for (int origin : {0, 1, 2}) EXPECT_EQ(e->Seek(0, origin), -1);
    char b;
    EXPECT_EQ(e->Read(&b, 1), 0u);
}

TEST_F(MemberTest, ReadClipsAtTheMembersEnd) {
    ComPtr<IArchiveFile> f(archive_->OpenFile(u"ten"));
    char buf[100];
    struct {
        int64_t at;
        uint64_t count;
        uint64_t got;
        const char* bytes;
    } cases[] = {{0, 3, 3, "012"}, {8, 100, 2, "89"}, {9, 1, 1, "9"}, {0, 10, 10, "0123456789"}, {5, 0, 0, ""}};
    for (const auto& c : cases) {
        ASSERT_EQ(f->Seek(c.at, 0), c.at);
        // The filler shows where Read stopped: the byte just after the ones it reports must still
        // be '#'.
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(f->Read(buf, c.count), c.got);
        EXPECT_EQ(std::string(buf, c.got), c.bytes);
        EXPECT_EQ(buf[c.got], '#');
        EXPECT_EQ(f->Tell(), c.at + static_cast<int64_t>(c.got));
    }
    // At the end: Read gives 0 and Seek(0, 1) fails.
    f->Seek(8, 0);
    // Two bytes are left from position 8. Reading them moves the position to 10, a place that Read
    // can reach but Seek refuses, so even Seek(0, 1), which asks for no move, returns -1.
    EXPECT_EQ(f->Read(buf, 100), 2u);
    EXPECT_EQ(f->Read(buf, 100), 0u);
    EXPECT_EQ(f->Tell(), 10);
    EXPECT_EQ(f->Seek(0, 1), -1);
    // The neighbour's bytes never show: the member ends at its size.
    EXPECT_EQ(f->GetFilePosition() % kSafSectorSize, 10u);
}

TEST_F(MemberTest, CloneKeepsThePositionExceptAtTheEnd) {
    ComPtr<IArchiveFile> f(archive_->OpenFile(u"ten"));
    f->Seek(6, 0);
    ComPtr<IArchiveFile> c(f->Clone());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Tell(), 6);
    char x = 0;
    c->Read(&x, 1);
    EXPECT_EQ(x, '6');
    EXPECT_EQ(f->Tell(), 6);  // positions are independent
    EXPECT_NE(c->GetHandle(), f->GetHandle());

    // From position 6 this read gets the 4 bytes left and leaves f at 10, the end.
    char rest[10];
    f->Read(rest, 10);
    ComPtr<IArchiveFile> at_end(f->Clone());
    ASSERT_TRUE(at_end);
    // Seek does not accept position 10, and a clone made there starts over at 0.
    EXPECT_EQ(at_end->Tell(), 0);
}

TEST_F(MemberTest, QueryInterfaceGivesTheArchiveWithAReference) {
    ComPtr<IArchiveFile> f(archive_->OpenFile(u"ten"));
    const uint32_t before = CountOf(archive_.get());
    void* p = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IArchive, &p), S_OK);
    EXPECT_EQ(p, archive_.get());
    EXPECT_EQ(CountOf(archive_.get()), before + 1);
    // QueryInterface added a reference and p is a raw pointer, so the test gives it back by hand.
    static_cast<IArchive*>(p)->Release();
    EXPECT_EQ(f->QueryInterface(IID_IArchiveFile, &p), S_OK);
    EXPECT_EQ(p, f.get());
    // Balances the QueryInterface just above. The reference held by the ComPtr f is a separate one
    // and remains.
    f->Release();
    EXPECT_EQ(f->QueryInterface(IID_IMappingFile, &p), E_NOINTERFACE);
    // A refused interface also clears the out pointer, so the value from the earlier call does not
    // linger in p.
    EXPECT_EQ(p, nullptr);

    // Members, mappings and readers each hold one reference on what they use.
    const uint32_t archive_count = CountOf(archive_.get());
    ComPtr<IMappingFile> m(archive_->OpenMapping(u"ten"));
    ComPtr<ICompressedFile> z(archive_->OpenCompressed(u"text"));
    // One more for the mapping and one for the compressed reader, measured from a fresh baseline.
    EXPECT_EQ(CountOf(archive_.get()), archive_count + 2);
    ASSERT_EQ(m->QueryInterface(IID_IArchiveFile, &p), S_OK);
    // The ComPtr takes over the reference from QueryInterface, so no Release by hand follows here.
    ComPtr<IArchiveFile> under(static_cast<IArchiveFile*>(p));
    EXPECT_EQ(under->GetSize(), 10u);
    ASSERT_EQ(z->QueryInterface(IID_IArchiveFile, &p), S_OK);
    ComPtr<IArchiveFile> packed(static_cast<IArchiveFile*>(p));
    // The file under a compressed reader is the packed data, so its size is the packed size, not
    // the 300000 bytes of the text.
    EXPECT_EQ(packed->GetSize(), z->GetPackedSize());
    ComPtr<IArchive> clone(archive_->Clone());
    // Clone of the archive hands back the same object, unlike Clone of a member, which makes a new
    // one.
    EXPECT_EQ(clone.get(), archive_.get());
}

TEST_F(MemberTest, MappingAtUnalignedOffsets) {
    ComPtr<IMappingFile> m(archive_->OpenMapping(u"big"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetSize(), big_.size());
    // The member starts on an odd sector (not a page boundary); offsets
    // inside it fall anywhere.
    for (uint64_t offset : {uint64_t(0), uint64_t(1), uint64_t(2047), uint64_t(2048), uint64_t(4095),
                            uint64_t(4097), uint64_t(19999)}) {
        for (uint32_t size : {1u, 100u, 0u}) {
            // Skips pairs that would run past the end, such as 19999 + 100. The pair 19999 + 1 =
            // 20000 just fits and is tested.
            if (offset + size > big_.size()) continue;
            const auto* p = static_cast<const uint8_t*>(m->Map(offset, size));
            ASSERT_NE(p, nullptr) << offset << " " << size;
            // Size 0 means everything from the offset to the end: at offset 19999 that is 1 byte.
            const uint64_t n = size ? size : big_.size() - offset;
            EXPECT_EQ(std::memcmp(p, big_.data() + offset, n), 0) << offset << " " << size;
        }
    }
    // Ranges outside the member are refused.
    struct {
        uint64_t offset;
        // An offset equal to the size is refused even with size 0. In the last row the 64-bit sum
        // of offset and size wraps to 89, which would look inside if only the sum were compared
        // with 20000.
        uint32_t size;
    } outside[] = {{20000, 0}, {20000, 1}, {19999, 2}, {0, 20001}, {20001, 0}, {UINT64_MAX, 0},
                   {UINT64_MAX - 10, 100}};
    for (const auto& o : outside) EXPECT_EQ(m->Map(o.offset, o.size), nullptr) << o.offset << " " << o.size;

    // Two maps in a row: the second is valid (the first was unmapped).
    const auto* first = static_cast<const uint8_t*>(m->Map(0, 10));
    ASSERT_NE(first, nullptr);
    // From here on the first pointer must not be read: a mapping object keeps one view at a time.
    // Code that needs two views at once needs a Clone.
    const auto* second = static_cast<const uint8_t*>(m->Map(10000, 10));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::memcmp(second, big_.data() + 10000, 10), 0);

    ComPtr<IMappingFile> copy(m->Clone());
    ASSERT_TRUE(copy);
    const auto* c = static_cast<const uint8_t*>(copy->Map(5, 5));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::memcmp(c, big_.data() + 5, 5), 0);

    ComPtr<IMappingFile> empty(archive_->OpenMapping(u"empty"));
    ASSERT_TRUE(empty);
    // Offset 0 already equals the size of an empty member, so there is nothing to map, although
    // opening the mapping works.
    EXPECT_EQ(empty->Map(0, 0), nullptr);
    EXPECT_EQ(archive_->OpenMapping(u"missing"), nullptr);
}

TEST_F(MemberTest, TwoMembersReadFromTwoThreadsAtOnce) {
    // Unpacked once before the threads start, as the reference that later rounds are compared
    // with.
    const std::vector<uint8_t> text = *ReadMember(archive_.get(), u"text");
    // The threads count their failures here, and the test checks the sum after both have ended.
    std::atomic<int> failures{0};
    ComPtr<IArchiveFile> big(archive_->OpenFile(u"big"));
    // One thread streams "big" in odd-sized pieces; the other unpacks
    // "text" again and again through its own members.
    std::thread streamer([&] {
        // 20000 is no multiple of 777: a round takes 25 full pieces, one of 575 bytes, and a last
        // Read that returns 0 and ends the loop.
        std::vector<uint8_t> got(big_.size());
        for (int round = 0; round < 50; ++round) {
            big->Seek(0, 0);
            uint64_t at = 0;
            while (uint64_t n = big->Read(got.data() + at, 777)) at += n;
            if (at != big_.size() || got != big_) ++failures;
        }
    });
    std::thread unpacker([&] {
        for (int round = 0; round < 10; ++round)
            if (ReadMember(archive_.get(), u"text") != text) ++failures;
    });
    // Both joins must come before the check and before the locals go away, since the lambdas hold
    // them by reference.
    streamer.join();
    unpacker.join();
    EXPECT_EQ(failures.load(), 0);
}

// --- directory archives ------------------------------------------------------

TEST(DirArchive, FindsComponentsWithoutRegardToCase) {
    TempFolder folder;
    folder.Write("script/data/Scene/Start.txt", "start");
    folder.Write("script/data/bgm/title.ogg", "ogg!");
    folder.Write("script/data/iv.txt", "iv");
    folder.Write("outside.txt", "secret");
    const std::string cwd = std::filesystem::current_path().string();
    // The working directory is changed just for the open and put back before any read. The lookups
    // below therefore work only if the archive kept an absolute path.
    std::filesystem::current_path(folder.path());
    ComPtr<IArchive> a(OpenDirArchive(u"script/data"));  // relative: made absolute
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(a);

    // Both separators work and case is ignored. A path is refused when it has a ".." part, a
    // leading separator or an empty part, when it goes on past a file, or when it is empty.
    // "scene/../iv.txt" would lead to an existing file and is still refused, so ".." is not
    // resolved.
    struct {
        const char16_t* path;
        const char* content;  // null: absent
    } cases[] = {
        {u"SCENE\\START.TXT", "start"}, {u"scene/start.txt", "start"}, {u"Scene/Start.txt", "start"},
        {u"BGM/TITLE.OGG", "ogg!"},     {u"IV.TXT", "iv"},             {u"../outside.txt", nullptr},
        {u"scene/../iv.txt", nullptr},  {u"/etc/passwd", nullptr},     {u"\\etc\\passwd", nullptr},
        {u"scene//start.txt", nullptr}, {u"missing.txt", nullptr},     {u"iv.txt/x", nullptr},
        {u"", nullptr},
    };
    for (const auto& c : cases) {
        auto got = ReadMember(a.get(), c.path);
        EXPECT_EQ(got.has_value(), c.content != nullptr) << Utf16ToUtf8(c.path);
        if (got && c.content) {
            EXPECT_EQ(*got, Bytes(c.content)) << Utf16ToUtf8(c.path);
        }
    }
    EXPECT_TRUE(a->Exists(u"SCENE"));  // a folder exists
    EXPECT_EQ(a->OpenFile(u"scene"), nullptr);
    // A folder archive lists nothing even though it has files, so callers cannot enumerate it this
    // way.
    EXPECT_TRUE(a->ListFiles().empty());
    EXPECT_FALSE(a->IsCompressed(u"iv.txt"));

    ComPtr<IArchiveFile> f(a->OpenFile(u"bgm/title.ogg"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetSize(), 4u);
    // As in a SAF member, origin 2 counts from the last byte: 4 bytes, so position 3.
    EXPECT_EQ(f->Seek(0, 2), 3);
    ComPtr<IMappingFile> m(a->OpenMapping(u"Bgm/Title.ogg"));
    ASSERT_TRUE(m);
    // Size 0 maps from offset 1 to the end, which leaves the 3 bytes compared here.
    EXPECT_EQ(std::memcmp(m->Map(1, 0), "gg!", 3), 0);

    EXPECT_EQ(OpenDirArchive(folder.U16("nowhere")), nullptr);
    EXPECT_EQ(OpenDirArchive(folder.U16("outside.txt")), nullptr);  // a file is no folder
}

TEST(DirArchive, OpensGeneration6ArchivesInside) {
    TempFolder folder;
    SafNode inner = Folder(u"", {File(u"x.txt", Bytes("x"))});
    folder.Write("data/Inner.saf", BuildBytes(inner, Gen(6)));
    folder.Write("data/old.saf", BuildBytes(inner, Gen(5)));
    // The path is given with a trailing slash, which must not get in the way.
    ComPtr<IArchive> a(OpenDirArchive(folder.U16("data") + u"/"));
    ASSERT_TRUE(a);
    ComPtr<IArchive> in(a->OpenArchive(u"inner.SAF"));
    ASSERT_TRUE(in);
    EXPECT_EQ(ReadMember(in.get(), u"X.TXT"), Bytes("x"));
    ComPtr<IArchive> old(a->OpenArchive(u"old.saf"));  // read as generation 6
    // Either outcome is accepted for a generation 5 file: the open fails, or it succeeds but x.txt
    // is not found.
    EXPECT_TRUE(!old || !old->Exists(u"x.txt"));
    EXPECT_EQ(a->OpenArchive(u"missing.saf"), nullptr);
}

}  // namespace
}  // namespace nesu
