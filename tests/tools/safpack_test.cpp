/*
 * Tests the archive packer from both ends. The fixture tests run the real program through the
 * shell on a temporary folder, then open its output with the engine's own archive reader or check
 * the exit code. The two plain tests call the writer and the LZSS encoder directly, to check the
 * record layout byte by byte and to send data through the decoder and back. File contents come
 * from seeded noise or simple runs, so the expected bytes can be made again instead of being kept.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <random>

#include "lib/archive/archive.h"
#include "lib/archive/lzss.h"
#include "lib/archive/saf_format.h"
#include "lib/combase/com_ptr.h"
#include "tests/support/temp_folder.h"
#include "tests/support/u16.h"
#include "tools/safpack/lzss_encoder.h"
#include "tools/safpack/saf_writer.h"

namespace nesu {
namespace {

using test::TempFolder;

// Runs the packer with arguments (each quoted); its exit code.
int Pack(const std::string& arguments) {
    // The error output is dropped because many of the runs are meant to be refused.
    const std::string command = std::string("'") + SAFPACK_PATH + "' " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    // A packer killed by a signal gives -1, which matches none of the expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Quotes a path for the shell, so blanks and stars reach the packer unchanged. The text must not
// contain a single quote itself.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// Tells a member that cannot be read (nullopt) from an empty one (an empty string). The length
// comes from the size the reader reports, so zero bytes inside the data are kept. The buffer
// belongs to the caller and is released with free.
std::optional<std::string> Read(IArchive* a, std::u16string_view path) {
    uint32_t size = 0;
    void* p = ReadArchiveMember(a, path, nullptr, &size);
    if (!p) return std::nullopt;
    std::string s(static_cast<char*>(p), size);
    std::free(p);
    return s;
}

// The same length and seed give the same bytes, which lets a test rebuild what SetUp wrote. Such
// data has no repeats worth packing.
std::string Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, 0);
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Builds the input tree before each test: a long run that packs well, noise that does not, an
// empty file, an empty folder and nested folders. The folder "inner" lies outside "in", so its
// content can enter the archive through --nest alone.
class SafpackFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Write("in/readme.txt", "hello");
        folder_.Write("in/Data/scene.txt", std::string(20000, 'a') + "end");
        folder_.Write("in/Data/deeper/noise.bin", Noise(70000, 1));
        folder_.Write("in/bgm/title.ogg", Noise(5000, 2));
        folder_.Write("in/empty.txt", "");
        std::filesystem::create_directories(folder_.path() / "in/void");
        folder_.Write("inner/x.txt", "inside");
    }
    TempFolder folder_;
};

TEST_F(SafpackFolder, PacksEveryGenerationAndPacking) {
    struct {
        const char* options;
        bool packed;  // whether scene.txt ends up packed
    } cases[] = {
        {"--generation 5", false},
        {"--generation 5 --pack zlib --scramble --pad nul", true},
        {"--generation 6", false},
        {"--generation 6 --pack zlib", true},
        {"--generation 6 --pack lzss --scramble", true},
        {"--pack lzss --store '*.OGG'", true},
    };
    for (const auto& c : cases) {
        const std::string out = folder_.Native("out.saf");
        // The output has the same name in each case, so every run after the first replaces the
        // archive of the one before.
        ASSERT_EQ(Pack(std::string(c.options) + " --nest Data/inner.saf=" + Q(folder_.Native("inner")) + " " +
                       Q(folder_.Native("in")) + " " + Q(out)),
                  0)
            << c.options;
        ComPtr<IArchive> a(OpenSafArchive(Utf8ToUtf16(out)));
        ASSERT_TRUE(a) << c.options;
        EXPECT_EQ(Read(a.get(), u"readme.txt"), "hello") << c.options;
        // The path differs in case from the packed Data/scene.txt, so this also checks that lookup
        // ignores case.
        EXPECT_EQ(Read(a.get(), u"DATA/Scene.txt"), std::string(20000, 'a') + "end") << c.options;
        EXPECT_EQ(Read(a.get(), u"data/deeper/noise.bin"), Noise(70000, 1)) << c.options;
        EXPECT_EQ(Read(a.get(), u"bgm/title.ogg"), Noise(5000, 2)) << c.options;
        EXPECT_EQ(Read(a.get(), u"empty.txt"), "") << c.options;
        // An empty folder has no files to imply it, so it must have a record of its own.
        EXPECT_TRUE(a->Exists(u"void")) << c.options;
        EXPECT_EQ(a->IsCompressed(u"data/scene.txt"), c.packed) << c.options;
        EXPECT_FALSE(a->IsCompressed(u"empty.txt"));
        EXPECT_FALSE(a->IsCompressed(u"data/inner.saf"));  // nested archives are stored
        // The noise in title.ogg does not shrink, yet it counts as packed whenever packing is on.
        // It stays stored if nothing is packed or if the --store pattern names it; '*.OGG' matches
        // title.ogg in spite of the case.
        const bool ogg_stored = std::string(c.options).find("--store") != std::string::npos || !c.packed;
        EXPECT_EQ(a->IsCompressed(u"bgm/title.ogg"), !ogg_stored) << c.options;

        ComPtr<IArchive> inner(a->OpenArchive(u"data/inner.saf"));
        ASSERT_TRUE(inner) << c.options;
        EXPECT_EQ(Read(inner.get(), u"x.txt"), "inside");

        std::vector<std::u16string> paths;
        // Capitals sort before small letters, so Data comes before bgm. The empty folder is not
        // listed because it holds no file.
        for (const FileEntry& f : a->ListFiles()) paths.push_back(f.path);
        // Sorted by name, depth first.
        EXPECT_EQ(paths, (std::vector<std::u16string>{u"Data/deeper/noise.bin", u"Data/inner.saf",
                                                      u"Data/scene.txt", u"bgm/title.ogg", u"empty.txt",
                                                      u"readme.txt"}))
            << c.options;
    }
}

// Exit code 1 means that the input or the request cannot be packed, and 2 that the command line
// itself is wrong, such as an unknown option or a missing output path. The Japanese name and the
// name with a blank are refused for generation 5 but accepted for generation 6.
TEST_F(SafpackFolder, RefusesWhatTheFormatCannotHold) {
    const std::string in = Q(folder_.Native("in")), out = Q(folder_.Native("o.saf"));
    folder_.Write("long/abcdefghijklmnopqrstu", "21 characters");
    folder_.Write("kanji/日本", "first byte not ASCII");
    folder_.Write("blank/a b", "blank");
    struct {
        std::string arguments;
        int code;
    } cases[] = {
        {"--generation 5 --pack lzss " + in + " " + out, 1},
        {"--generation 5 " + Q(folder_.Native("long")) + " " + out, 1},
        {"--generation 5 " + Q(folder_.Native("kanji")) + " " + out, 1},
        {"--generation 5 " + Q(folder_.Native("blank")) + " " + out, 1},
        {"--generation 6 " + Q(folder_.Native("kanji")) + " " + out, 0},
        {"--generation 6 " + Q(folder_.Native("blank")) + " " + out, 0},
        {Q(folder_.Native("missing")) + " " + out, 1},
        {"--nest readme.txt=" + Q(folder_.Native("inner")) + " " + in + " " + out, 1},  // the name is taken
        {"--generation 7 " + in + " " + out, 2},
        {"--pack gzip " + in + " " + out, 2},
        {in, 2},
        {"--bogus " + in + " " + out, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(Pack(c.arguments), c.code) << c.arguments;
}

// Level by level the records are the root, a, b, c, a1, aa and x, numbered 0 to 6. The children of
// a folder therefore lie side by side, and a first index and a count are enough to find them.
TEST(SafWriter, RecordsAreBreadthFirstWithConsecutiveChildren) {
    using namespace safpack;
    SafNode root = Folder(u"", {Folder(u"a", {File(u"a1", Bytes("1")), Folder(u"aa", {File(u"x", Bytes("x"))})}),
                                File(u"b", Bytes("bb")), Folder(u"c", {})});
    std::string error;
    auto bytes = BuildSafArchive(root, SafOptions{}, &error);
    ASSERT_TRUE(bytes) << error;
    const uint8_t* p = bytes->data();
    // The record count is a 16-bit value at offset 2, and the 16-byte records begin after an
    // 8-byte header.
    ASSERT_EQ(LoadLe16(p + 2), 7u);
    struct {
        // For a folder, a is the index of its first child and c the number of children. For a
        // file, a is its sector and b its size in bytes. The empty folder c still gets a first
        // index, 6, the place where its children would have begun.
        uint32_t a, b, c;
        bool dir;
    } expect[] = {{1, 0, 3, true}, {4, 0, 2, true}, {1, 2, 0, false}, {6, 0, 0, true},
                  {2, 1, 0, false}, {6, 0, 1, true}, {3, 1, 0, false}};
    for (int i = 0; i < 7; ++i) {
        const Saf6Record r = ParseSaf6Record(p + 8 + 16 * i);
        EXPECT_EQ((r.name & kSaf6DirectoryBit) != 0, expect[i].dir) << i;
        EXPECT_EQ(r.c, expect[i].c) << i;
        if (expect[i].dir) {
            EXPECT_EQ(r.a, expect[i].a) << i;
        } else {
            EXPECT_EQ(r.a, expect[i].a) << i;  // sectors in record order
            EXPECT_EQ(r.b, expect[i].b) << i;
        }
    }
}

TEST(LzssEncoder, RoundTripsThroughTheDecoder) {
    std::vector<std::vector<uint8_t>> inputs = {
        {},
        {'a'},
        {'a', 'b'},
        std::vector<uint8_t>(100000, 0),  // zero runs match into the initial ring
        std::vector<uint8_t>(5000, 'z'),
    };
    std::mt19937 rng(9);
    // The sizes lie on both sides of the 4096-byte ring, where positions wrap round, and well
    // beyond it.
    for (size_t n : {17u, 4095u, 4096u, 4097u, 70000u}) {
        std::vector<uint8_t> random(n), repetitive(n);
        for (auto& b : random) b = static_cast<uint8_t>(rng());
        // Nine letters repeat, but they all move up by one every 4000 bytes, so the encoder has to
        // find new matches instead of living on one endless repeat.
        for (size_t i = 0; i < n; ++i) repetitive[i] = static_cast<uint8_t>("abcabcabd"[i % 9] + (i / 4000));
        inputs.push_back(random);
        inputs.push_back(repetitive);
    }
    // Repeats at exactly the longest reach and just beyond it.
    std::vector<uint8_t> far(20000);
    for (size_t i = 0; i < far.size(); ++i) far[i] = static_cast<uint8_t>(rng());
    // 4078 is the ring size 4096 less the longest match of 18. Each copied stretch is shorter than
    // its distance, so it takes its bytes from data the same loop has not rewritten.
    for (size_t i = 4078; i < 8000; ++i) far[i] = far[i - 4078];
    for (size_t i = 12000; i < 16000; ++i) far[i] = far[i - 4096];
    inputs.push_back(far);

    for (const auto& in : inputs) {
        const std::vector<uint8_t> packed = safpack::EncodeLzss(in);
        // The extra byte is a guard: it must still be 0xEE after decoding, which shows that the
        // decoder stopped at the given size.
        std::vector<uint8_t> out(in.size() + 1, 0xEE);
        EXPECT_EQ(DecodeLzss(out.data(), static_cast<uint32_t>(in.size()), packed.data(),
                             static_cast<uint32_t>(packed.size())),
                  in.size());
        EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin())) << in.size();
        EXPECT_EQ(out[in.size()], 0xEE);
        // The worst case is all literals, with one flag byte for every eight. For 17 bytes that is
        // 17 + 3 = 20, exactly the limit of 17 + 2 + 1.
        EXPECT_LE(packed.size(), in.size() + in.size() / 8 + 1);
    }
    // A zero run packs into longest matches: 17 bits per 18 bytes.
    EXPECT_LT(safpack::EncodeLzss(std::vector<uint8_t>(100000, 0)).size(), 11900u);
}

}  // namespace
}  // namespace nesu
