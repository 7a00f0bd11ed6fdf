/*
 * Builds small SAF archives in memory or in a temporary folder and reads them back through the
 * archive interfaces, for generations 5 and 6. The tests follow the path of a read: picking the
 * archive class from the file, picking a reader for the member, looking up a path, listing the
 * files and opening an archive inside another. The later tests damage or shorten valid archives,
 * and check that broken tables stop the archive from opening while a broken member is lost alone.
 * Archives and members are reference-counted, so a member can outlive the pointers through which
 * it was reached.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "lib/archive/compressed_file.h"
#include "lib/archive/saf_format.h"
#include "lib/debug.h"
#include "tests/lib/archive_fixture.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using namespace test;

// --- reader choice -----------------------------------------------------------

struct ReaderCase {
    // The first three fields are passed to Gen to build the archive; packed_reader is the result
    // expected for the packed member.
    int generation;
    bool lzss;
    bool scramble;
    const char* packed_reader;  // "zip" or "egg"
};

// The test framework finds this overload by argument type and uses it to describe a failing case;
// without it the struct would be shown as raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << "generation " << c.generation << (c.lzss ? " lzss" : "") << (c.scramble ? " scrambled" : "");
}

class ReaderChoice : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderChoice, PackedAndStoredMembersGetTheirReaders) {
    const ReaderCase c = GetParam();
    TempFolder folder;
    // Both members hold the same text, so any difference in reader or packed size comes from the
    // packing alone. The text has to compress, as the test expects a packed size below 5000.
    const std::vector<uint8_t> text = TextBytes(5000, 1);
    SafNode root = Folder(u"", {File(u"packed.txt", text, Packing::Packed), File(u"stored.txt", text)});
    ComPtr<IArchive> a(OpenSafArchive(WriteSaf(folder, "a.saf", root, Gen(c.generation, c.lzss, c.scramble))));
    ASSERT_TRUE(a);

    EXPECT_TRUE(a->IsCompressed(u"packed.txt"));
    EXPECT_FALSE(a->IsCompressed(u"stored.txt"));
    // A missing member gives the same answer as a stored one, so false does not prove that the
    // member exists.
    EXPECT_FALSE(a->IsCompressed(u"missing.txt"));

    ComPtr<ICompressedFile> packed(a->OpenCompressed(u"packed.txt"));
    ComPtr<ICompressedFile> stored(a->OpenCompressed(u"stored.txt"));
    ASSERT_TRUE(packed && stored);
    // The interface does not tell which reader is behind it, so the concrete class is checked.
    // Both flags are compared, which also catches a reader that is neither of the two.
    const bool zip = dynamic_cast<CZipFile*>(packed.get()) != nullptr;
    const bool egg = dynamic_cast<CEggFile*>(packed.get()) != nullptr;
    EXPECT_EQ(zip, std::string(c.packed_reader) == "zip");
    EXPECT_EQ(egg, std::string(c.packed_reader) == "egg");
    EXPECT_NE(dynamic_cast<CFlatFile*>(stored.get()), nullptr);
    EXPECT_EQ(packed->GetSize(), text.size());
    EXPECT_LT(packed->GetPackedSize(), text.size());
    // A stored member reports the same size packed and unpacked.
    EXPECT_EQ(stored->GetPackedSize(), text.size());

    EXPECT_EQ(ReadMember(a.get(), u"packed.txt"), text);
    EXPECT_EQ(ReadMember(a.get(), u"stored.txt"), text);
}

// LZSS is paired with generation 6 only, and each valid pair runs with and without scrambling,
// which makes six cases. Scrambling must not change the choice of reader.
INSTANTIATE_TEST_SUITE_P(Generations, ReaderChoice,
                         ::testing::Values(ReaderCase{5, false, false, "zip"}, ReaderCase{5, false, true, "zip"},
                                           ReaderCase{6, false, false, "zip"}, ReaderCase{6, false, true, "zip"},
                                           ReaderCase{6, true, false, "egg"}, ReaderCase{6, true, true, "egg"}),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                             const ReaderCase& c = info.param;
                             // The name must be unique and use only letters and digits, for
                             // example Gen6LzssScrambled.
                             return "Gen" + std::to_string(c.generation) + (c.lzss ? "Lzss" : "Zlib") +
                                    (c.scramble ? "Scrambled" : "Plain");
                         });

TEST(OpenSafArchive, ChoosesByTheGenerationByte) {
    TempFolder folder;
    SafNode root = Folder(u"", {File(u"a", Bytes("x"))});
    std::vector<uint8_t> gen5 = BuildBytes(root, Gen(5));
    std::vector<uint8_t> gen6 = BuildBytes(root, Gen(6));
    std::vector<uint8_t> gen4 = gen6;
    // Byte 1 holds the generation. The rest stays a valid generation-6 archive, so a refusal can
    // only come from this byte, and the direct creator at the end of the test can still read the
    // file.
    gen4[1] = 4;
    folder.Write("5.saf", gen5);
    folder.Write("6.saf", gen6);
    folder.Write("4.saf", gen4);
    // One byte is too short to contain the generation byte, and the empty file has nothing at all.
    folder.Write("short.saf", std::vector<uint8_t>{0});
    folder.Write("empty.saf", std::vector<uint8_t>{});

    // Created before the first open, so that it sees the reports of all the opens below.
    AssertionCapture asserts;
    ComPtr<IArchive> a5(OpenSafArchive(folder.U16("5.saf")));
    ComPtr<IArchive> a6(OpenSafArchive(folder.U16("6.saf")));
    EXPECT_TRUE(a5 && a5->Exists(u"a"));
    EXPECT_TRUE(a6 && a6->Exists(u"a"));
    EXPECT_EQ(OpenSafArchive(folder.U16("missing.saf")), nullptr);
    EXPECT_EQ(OpenSafArchive(folder.U16("")), nullptr);  // the folder itself
    EXPECT_EQ(asserts.count(), 0u);  // a missing file is no assertion

    for (const char* name : {"4.saf", "short.saf", "empty.saf"}) {
        EXPECT_EQ(OpenSafArchive(folder.U16(name)), nullptr) << name;
    }
    // One report for each of the three unusable files. This must hold before the loop, which would
    // pass without checking anything if there were no reports.
    ASSERT_EQ(asserts.count(), 3u);
    for (const AssertionReport& r : asserts.reports()) {
        EXPECT_EQ(r.expression, test::U("未対応のSAF形式"));
        EXPECT_EQ(r.source, u"archive");
        EXPECT_EQ(r.line, 1787);
    }
    // The creators ignore the generation byte.
    ComPtr<IArchive> forced(CreateArchive6(folder.U16("4.saf")));
    EXPECT_TRUE(forced && forced->Exists(u"a"));
}

// --- lookup ------------------------------------------------------------------

struct LookupCase {
    // The pointer is borrowed, so a path built at run time must stay alive while the cases are
    // checked.
    const char16_t* path;
    bool exists;
    bool is_file;
};

// Exists answers for files and folders alike, while OpenFile gives an object only for a file. A
// folder is therefore the case where the two answers differ.
void CheckLookups(IArchive* a, const std::vector<LookupCase>& cases) {
    for (const LookupCase& c : cases) {
        EXPECT_EQ(a->Exists(c.path), c.exists) << Utf16ToUtf8(c.path);
        ComPtr<IArchiveFile> f(a->OpenFile(c.path));
        EXPECT_EQ(bool(f), c.exists && c.is_file) << Utf16ToUtf8(c.path);
    }
}

TEST(ArchiveLookup, CaseSeparatorsAndComponents) {
    // Both folders are written to the archive, so the failed lookup of the longer one comes from
    // the length limit on a path component and not from absence.
    const std::u16string dir31(31, u'd'), dir32(32, u'e');
    SafNode root = Folder(u"", {
                                   Folder(u"Data", {File(u"Scene01.TXT", Bytes("s")),
                                                    Folder(u"sub", {File(u"x.png", Bytes("p"))})}),
                                   File(u"plain", Bytes("f")),
                                   Folder(dir31, {File(u"f", Bytes("1"))}),
                                   Folder(dir32, {File(u"f", Bytes("2"))}),
                                   Folder(test::U("画像"), {File(test::U("背景.bmp"), Bytes("b"))}),
                               });
    TempFolder folder;
    ComPtr<IArchive> a(OpenSafArchive(WriteSaf(folder, "a.saf", root, Gen(6))));
    ASSERT_TRUE(a);
    // Kept in named variables because the table below stores only their character pointers.
    const std::u16string in31 = dir31 + u"/f", in32 = dir32 + u"/f", jp = test::U("画像\\背景.bmp");
    CheckLookups(a.get(), {
                              {u"data/scene01.txt", true, true},
                              {u"DATA\\SCENE01.TXT", true, true},
                              {u"Data/sub/x.png", true, true},
                              {u"data\\SUB/X.PNG", true, true},
                              {u"C:data/scene01.txt", true, true},  // a drive is ignored
                              {u"data", true, false},               // a folder exists
                              {u"data/sub", true, false},
                              {u"/data/scene01.txt", false, false},  // leading separator
                              {u"data//scene01.txt", false, false},  // doubled separator
                              {u"data/", false, false},
                              {u"plain/x", false, false},  // a file used as a folder
                              {u"missing", false, false},
                              {u"data/missing", false, false},
                              {u"", false, false},
                              {in31.c_str(), true, true},
                              {in32.c_str(), false, false},  // a component over 31 characters
                              {jp.c_str(), true, true},
                          });
    // Reading a member folds case in the same way as the lookup does.
    EXPECT_EQ(ReadMember(a.get(), u"DATA/SUB/X.PNG"), Bytes("p"));
    // Only ASCII letters fold: full-width letters are compared as they are.
    EXPECT_FALSE(a->Exists(test::U("ｄａｔａ/scene01.txt")));
}

TEST(ArchiveLookup, Generation5NamesAndPadding) {
    const std::u16string twenty = u"abcdefghijklmnopqrst";
    // Short names are filled up with either blanks or NULs, and both must read back as the same
    // name, with no filler left at the end.
    for (char pad : {' ', '\0'}) {
        SafNode root = Folder(u"", {File(twenty, Bytes("20")), File(u"ab", Bytes("2")),
                                    Folder(u"Dir", {File(u"in.txt", Bytes("i"))}),
                                    File(test::U("a日本"), Bytes("j"))});
        SafOptions o = Gen(5);
        o.gen5_padding = pad;
        TempFolder folder;
        ComPtr<IArchive> a(OpenSafArchive(WriteSaf(folder, "a.saf", root, o)));
        ASSERT_TRUE(a);
        std::vector<std::u16string> paths;
        for (const FileEntry& f : a->ListFiles()) paths.push_back(f.path);
        // The order is that of the records, and the file inside Dir is listed with its folder in
        // front.
        EXPECT_EQ(paths, (std::vector<std::u16string>{twenty, u"ab", u"Dir/in.txt", test::U("a日本")}))
            << int(pad);
        EXPECT_TRUE(a->Exists(u"dir"));
        EXPECT_EQ(ReadMember(a.get(), twenty), Bytes("20"));
    }

    // Byte 0 of a folder record carries bit 7; the name starts with the low
    // seven bits. A blank ends a name.
    SafNode root = Folder(u"", {Folder(u"Dir", {}), File(u"ab", Bytes("x"))});
    std::vector<uint8_t> bytes = BuildBytes(root, Gen(5));
    // The header takes 4 bytes and each record 32, with the root as record 0, so Dir starts at
    // byte 36. Its first byte is 'D', 0x44, with the folder bit set: 0xC4.
    EXPECT_EQ(bytes[4 + 32 + 0], 'D' | 0x80);
    // Byte 68 is the start of record 2, the file "ab". The name now holds a blank in the middle,
    // and what follows the blank must be ignored.
    std::memcpy(&bytes[4 + 64], "ab cd", 5);
    TempFolder folder;
    folder.Write("b.saf", bytes);
    ComPtr<IArchive> b(OpenSafArchive(folder.U16("b.saf")));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->Exists(u"ab"));
    EXPECT_FALSE(b->Exists(u"ab cd"));
}

// --- ListFiles ---------------------------------------------------------------

TEST(ArchiveListFiles, DepthFirstInRecordOrderWithOffsets) {
    // Random bytes are easy to tell apart from the rest of the file, which makes the offset
    // comparison below meaningful.
    const std::vector<uint8_t> e = RandomBytes(3000, 7);
    SafNode root = Folder(u"", {
                                   File(u"b.txt", Bytes("bb")),
                                   Folder(u"A", {File(u"z", Bytes("zzz")), File(u"y", Bytes(""))}),
                                   Folder(u"c", {Folder(u"d", {File(u"e", e)}), Folder(u"empty", {})}),
                                   File(u"f", Bytes("ff"), Packing::Packed),
                               });
    for (int generation : {5, 6}) {
        TempFolder folder;
        const std::u16string path = WriteSaf(folder, "a.saf", root, Gen(generation));
        ComPtr<IArchive> a(OpenSafArchive(path));
        ASSERT_TRUE(a);
        const std::vector<FileEntry> files = a->ListFiles();
        std::vector<std::u16string> paths;
        for (const FileEntry& f : files) paths.push_back(f.path);
        // A folder's files come out when its record is reached, so "c/d/e" precedes "f" although
        // it lies deeper. Folders have no entries of their own, and the empty one leaves no trace.
        EXPECT_EQ(paths, (std::vector<std::u16string>{u"b.txt", u"A/z", u"A/y", u"c/d/e", u"f"}));
        ASSERT_EQ(files.size(), 5u);
        EXPECT_EQ(files[3].size, e.size());
        // Members begin on sector boundaries.
        EXPECT_EQ(files[3].offset % kSafSectorSize, 0u);
        // The offset points at the member's bytes in the file.
        auto whole = ReadWholeFile(path);
        // The bounds are checked first, because the comparison below would otherwise read past the
        // end of the buffer.
        ASSERT_TRUE(whole && whole->size() >= files[3].offset + e.size());
        // The member is stored and not packed, so its bytes appear unchanged in the archive file.
        EXPECT_TRUE(std::equal(e.begin(), e.end(), whole->begin() + static_cast<ptrdiff_t>(files[3].offset)));
        EXPECT_EQ(files[1].size, 3u);
        // An empty file is still listed, with size zero.
        EXPECT_EQ(files[2].size, 0u);
    }
}

// --- nested archives ---------------------------------------------------------

TEST(NestedArchive, ReadsAtTheMembersStartInTheSameGeneration) {
    for (int generation : {5, 6}) {
        const std::vector<uint8_t> deep = TextBytes(9000, 3);
        // The archives are built from the inside out, since each one is a member of the next:
        // deep.txt in nest.saf, nest.saf in inner.saf, and inner.saf in the sub folder of a.saf.
        SafNode innermost = Folder(u"", {File(u"deep.txt", deep, Packing::Packed)});
        SafNode inner =
            Folder(u"", {File(u"one.txt", Bytes("one")), File(u"nest.saf", BuildBytes(innermost, Gen(generation)))});
        SafNode outer = Folder(u"", {File(u"pad", RandomBytes(5000, 1)),
                                     Folder(u"sub", {File(u"inner.saf", BuildBytes(inner, Gen(generation)))})});
        TempFolder folder;
        ComPtr<IArchive> a(OpenSafArchive(WriteSaf(folder, "a.saf", outer, Gen(generation, false, true))));
        ASSERT_TRUE(a);
        // The path to a nested archive ignores case like any other lookup.
        ComPtr<IArchive> in(a->OpenArchive(u"SUB/inner.saf"));
        ASSERT_TRUE(in) << generation;
        EXPECT_EQ(ReadMember(in.get(), u"one.txt"), Bytes("one"));
        const std::vector<FileEntry> files = in->ListFiles();
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0].offset % kSafSectorSize, 0u);
        // The 5000-byte pad lies ahead of inner.saf and fills three sectors of 2048 bytes after
        // the one with the tables. An offset counted from the start of the outer file would
        // therefore break this limit.
        EXPECT_LT(files[0].offset, 4 * kSafSectorSize);  // relative to the nested archive's start

        ComPtr<IArchive> in2(in->OpenArchive(u"nest.saf"));
        ASSERT_TRUE(in2);
        // Taken from the third level before the archive pointers are dropped, so that it alone has
        // to keep the whole chain open.
        ComPtr<IArchiveFile> member(in2->OpenFile(u"deep.txt"));
        a.reset();
        in.reset();
        in2.reset();
        // The member keeps its archives alive.
        ASSERT_TRUE(member);
        EXPECT_GT(member->GetSize(), 0u);
        void* p = nullptr;
        // Asked for the archive interface, a member answers with the archive that contains it.
        // Here that is the innermost one, as deep.txt is found at its root. The reference obtained
        // is handed to the smart pointer below.
        ASSERT_EQ(member->QueryInterface(IID_IArchive, &p), S_OK);
        ComPtr<IArchive> owner(static_cast<IArchive*>(p));
        // Unpacks the text through all three levels after the test's own archive pointers are
        // gone.
        EXPECT_EQ(ReadMember(owner.get(), u"deep.txt"), deep);
    }
}

TEST(NestedArchive, AbsentOrUnreadableMembersGiveNull) {
    SafNode inner5 = Folder(u"", {File(u"x", Bytes("x"))});
    SafNode outer = Folder(u"", {File(u"gen5.saf", BuildBytes(inner5, Gen(5))), File(u"text", Bytes("hello")),
                                 Folder(u"dir", {})});
    TempFolder folder;
    ComPtr<IArchive> a(OpenSafArchive(WriteSaf(folder, "a.saf", outer, Gen(6))));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->OpenArchive(u"missing.saf"), nullptr);
    // Five bytes of text are too short even for the 8-byte header, and a folder has no bytes to
    // read as an archive.
    EXPECT_EQ(a->OpenArchive(u"text"), nullptr);
    EXPECT_EQ(a->OpenArchive(u"dir"), nullptr);
    // A generation-5 archive inside a generation-6 one is read as generation 6.
    ComPtr<IArchive> wrong(a->OpenArchive(u"gen5.saf"));
    // Either result is accepted: the open may fail, or it may give an archive in which the member
    // cannot be found. What must not happen is that the member is found under the wrong layout.
    EXPECT_TRUE(!wrong || !wrong->Exists(u"x"));
}

// --- bad input ---------------------------------------------------------------

// A plain generation-6 archive whose records the cases patch:
// 0 root {1 "f" file, 2 "d" folder {3 "g" file}}.
std::vector<uint8_t> PatchableGen6() {
    SafNode root = Folder(u"", {File(u"f", Bytes("file")), Folder(u"d", {File(u"g", Bytes("gg"))})});
    // Built anew on each call, so a case can patch its copy without affecting the next one.
    return BuildBytes(root, Gen(6));
}
constexpr size_t kRecord6 = 8;  // first record's offset
// A record is four 32-bit little-endian fields. Field 0 is the name's offset in the pool, field 1
// the first child or the member's sector, field 2 the member's size and field 3 the number of
// children. Record 2, field 3 is at byte 8 + 2 x 16 + 3 x 4 = 52.
void Set6(std::vector<uint8_t>& b, int record, int field, uint32_t value) {
    StoreLe32(&b[kRecord6 + record * 16 + field * 4], value);
}

struct CorruptCase {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*patch)(std::vector<uint8_t>&);
    bool opens;           // the archive loads at all
    bool f_readable;      // "f" can be read afterwards
};

TEST(BadArchive, CorruptedTablesFailCleanly) {
    // The root's children start at record 1, so a count of 4 would reach record 4, while the table
    // ends at record 3. The folder cases give one record two parents or form a loop, which would
    // make a walk of the tree repeat files or never end. The last two cases damage only the data
    // position of "f", so the tables still load.
    const CorruptCase cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}, true, true},
        {"root children past the table", [](std::vector<uint8_t>& b) { Set6(b, 0, 3, 4); }, false, false},
        {"folder children past the table", [](std::vector<uint8_t>& b) { Set6(b, 2, 1, 0xFFFFFFFF); }, false, false},
        {"folder containing the root", [](std::vector<uint8_t>& b) { Set6(b, 2, 1, 0); Set6(b, 2, 3, 1); }, false,
         false},
        {"folder containing itself", [](std::vector<uint8_t>& b) { Set6(b, 2, 1, 2); Set6(b, 2, 3, 1); }, false,
         false},
        {"record in two folders", [](std::vector<uint8_t>& b) { Set6(b, 2, 1, 1); Set6(b, 2, 3, 1); }, false, false},
        {"name offset outside the pool", [](std::vector<uint8_t>& b) { Set6(b, 1, 0, 0x7FFFFFF0); }, false, false},
        {"name without terminator",
         [](std::vector<uint8_t>& b) {
             // The pool follows the four records, at byte 8 + 4 x 16 = 72. Its last byte ends the
             // last name, so overwriting it would let that name run on past the pool.
             const uint32_t pool = LoadLe32(&b[4]);
             b[kRecord6 + 4 * 16 + pool - 1] = 'x';  // the last name's NUL
         },
         false, false},
        {"pool larger than the file", [](std::vector<uint8_t>& b) { StoreLe32(&b[4], 0x10000000); }, false, false},
        {"no records", [](std::vector<uint8_t>& b) { StoreLe16(&b[2], 0); }, false, false},
        {"more records than the file holds", [](std::vector<uint8_t>& b) { StoreLe16(&b[2], 0xFFFF); }, false,
         false},
        {"member past the end", [](std::vector<uint8_t>& b) { Set6(b, 1, 2, 0x7FFFFFFF); }, true, false},
        {"member sector past the end", [](std::vector<uint8_t>& b) { Set6(b, 1, 1, 0xFFFFFFFF); }, true, false},
    };
    for (const CorruptCase& c : cases) {
        std::vector<uint8_t> bytes = PatchableGen6();
        c.patch(bytes);
        TempFolder folder;
        folder.Write("bad.saf", bytes);
        ComPtr<IArchive> a(OpenSafArchive(folder.U16("bad.saf")));
        EXPECT_EQ(bool(a), c.opens) << c.what;
        // When the archive does not open there is nothing more to check, and the pointer is null.
        if (!a) continue;
        EXPECT_EQ(ReadMember(a.get(), u"f").has_value(), c.f_readable) << c.what;
        EXPECT_EQ(a->Exists(u"f"), c.f_readable) << c.what;
        // A member whose data lies outside the file is left out of the list as well, so listing,
        // lookup and reading agree.
        EXPECT_EQ(a->ListFiles().size(), c.f_readable ? 2u : 1u) << c.what;
        // Damage to "f" must not affect its neighbour in the folder.
        EXPECT_EQ(ReadMember(a.get(), u"d/g"), Bytes("gg")) << c.what;
    }
}

TEST(BadArchive, TruncatedFilesOfBothGenerations) {
    // "first" lies at 2048..2053, "last" at 4096..7096.
    SafNode root = Folder(u"", {File(u"first", Bytes("first")), File(u"last", RandomBytes(3000, 2))});
    for (int generation : {5, 6}) {
        const std::vector<uint8_t> full = BuildBytes(root, Gen(generation, false, true));
        // Both layouts have three records: the root and two files. That makes 4 + 96 = 100 bytes
        // for generation 5 and 8 + 48 + 12 = 68 for generation 6. The pool's 12 bytes are the two
        // names and the root's empty name, each with its NUL.
        const size_t tables = generation == 5 ? 4 + 3 * 32 : 8 + 3 * 16 + 12;  // header, records, pool
        // The cuts fall just before and exactly at each limit: the end of the tables, the end of
        // "first" at 2048 + 5 = 2053 and the end of "last" at 4096 + 3000 = 7096.
        for (size_t cut : {size_t(0), size_t(1), size_t(3), size_t(7), tables / 2, tables - 1, tables,
                           size_t(2052), size_t(2053), size_t(7095), size_t(7096), full.size()}) {
            TempFolder folder;
            folder.Write("cut.saf", std::vector<uint8_t>(full.begin(), full.begin() + static_cast<ptrdiff_t>(cut)));
            // The creators are called directly, because the shortest cuts no longer contain the
            // generation byte that OpenSafArchive would need to choose between them.
            ComPtr<IArchive> a(generation == 5 ? CreateArchive5(folder.U16("cut.saf"))
                                               : CreateArchive6(folder.U16("cut.saf")));
            // The archive opens only when its tables are complete; a cut exactly at their end
            // gives an archive that opens but has no readable member.
            if (cut < tables) {
                EXPECT_FALSE(a) << generation << " cut " << cut;
                continue;
            }
            ASSERT_TRUE(a) << generation << " cut " << cut;
            // A member counts only when its last byte is present, so a cut at 2052 loses "first"
            // for the sake of one byte.
            const bool first = cut >= 2053, last = cut >= 7096;
            EXPECT_EQ(ReadMember(a.get(), u"first").has_value(), first) << cut;
            EXPECT_EQ(a->Exists(u"last"), last) << cut;
            ComPtr<IArchiveFile> f(a->OpenFile(u"last"));
            EXPECT_EQ(bool(f), last) << cut;
            // The list grows with the cut: no files below 2053, one from there up to 7095 and two
            // from 7096.
            EXPECT_EQ(a->ListFiles().size(), size_t(first) + size_t(last)) << cut;
        }
    }
}

}  // namespace
}  // namespace nesu
