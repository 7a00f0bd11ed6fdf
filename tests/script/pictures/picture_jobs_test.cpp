// Pictures decoded on worker threads: the pictures of one code decode
// at the same time and what they say comes in their order, an error stops
// the composition where it stood before, and pictures decoded ahead are
// taken when asked for or leave no trace when dropped.
#include "script/pictures/picture_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lib/debug.h"
#include "platform/headless/headless_platform.h"
#include "script/pictures/picture_composer.h"
#include "script/textscript/history.h"
#include "tests/script/game_fixture.h"
#include "tools/picture_writers/picture_writers.h"

namespace nesu {
namespace {

using test::File;
using test::SolidPng;
using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::u16string>;

constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// A picture that decodes, with a damaged ancillary chunk of the given name
// in front of its image data, which libpng warns about.
Bytes Warning(const Bytes& png, const char name[4]) {
    Bytes chunk;
    pictures::AppendPngChunk(chunk, name, {1, 2, 3});
    chunk.back() ^= 1;
    Bytes out = png;
    out.insert(out.begin() + 33, chunk.begin(), chunk.end());  // behind the signature and IHDR
    return out;
}

Bytes Cut(Bytes bytes, size_t n) {
    bytes.resize(n);
    return bytes;
}

// A layer: opaque in [from, to) of each row.
Bytes Band(int from, int to, uint32_t argb) {
    return test::Png(16, 2, [=](int x, int) { return x >= from && x < to ? argb : kClear; });
}

class PictureJobsTest : public ::testing::Test {
protected:
    PictureJobsTest()
        : current_(&platform_),
          archive_({
              File(u"BGA0000.png", Warning(SolidPng(16, 2, kRed), "aaAa")),
              File(u"BGA0100.png", Warning(Band(0, 4, kGreen), "bbBb")),
              File(u"BGA0002.png", Band(8, 12, kBlue)),
              File(u"BGC0000.png", SolidPng(16, 2, kRed)),
              File(u"BGC0100.png", Cut(SolidPng(16, 2, kGreen), 60)),
              File(u"BGC0002.png", Warning(Band(8, 12, kBlue), "ccCc")),
              File(u"BGD0000.png", SolidPng(16, 2, kRed)),
              File(u"BGE0000.png", SolidPng(16, 2, kRed)),
              File(u"BGE0100.png", Band(0, 4, kGreen)),
              File(u"BGE0002.png", Band(8, 12, kBlue)),
              File(u"BGF0000.png", test::Png(16, 2, [](int x, int y) { return x == 5 && y == 1 ? kClear : kRed; })),
              File(u"BGF0100.png", Band(0, 4, kGreen)),
              File(u"BGD0100.png", test::Png(16, 2, [](int x, int y) { return x == 3 && y == 0 ? kClear : kGreen; })),
          }) {
        back_ = test::NewSurface(16, 2, 0);
        BackSurface = back_;
        ClearHistory();
    }
    ~PictureJobsTest() override {
        DropDecodedAhead();
        BackSurface = nullptr;
        back_->Release();
        ClearHistory();
    }
    static void ClearHistory() { test::ClearPictureHistory(); }
    static Names Loaded() { return test::PictureHistoryNames(); }
    uint32_t At(int x) const { return test::PixelOf(*back_, x, 0) & 0xFFFFFF; }
    // The composition of BGA0102 as it must come out.
    void ExpectBga0102() const {
        EXPECT_EQ(Loaded(), (Names{u"BGA0000", u"BGA0100", u"BGA0002"}));
        EXPECT_EQ(At(0), 0x0000FF00u);
        EXPECT_EQ(At(5), 0x00FF0000u);
        EXPECT_EQ(At(9), 0x000000FFu);
    }

    platform::HeadlessPlatform platform_;
    platform::ScopedCurrentPlatform current_;
    test::ScriptArchiveScope archive_;
    DxDraw::DxSurface32* back_ = nullptr;
};

// The warning libpng gives for the damaged chunk `name`.
bool IsWarningAbout(const std::u16string& line, const char* name) {
    return line.find(u"libpng warning") == 0 && line.find(Utf8ToUtf16(name)) != std::u16string::npos;
}

TEST_F(PictureJobsTest, LayersDecodeAtOnceAndSpeakInTheirOrder) {
    // However the threads happen to run, the base's warning comes first.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        back_->Fill(nullptr, 0, 255);
        ClearHistory();
        DebugCapture capture;
        DrawGrpLayers(u"BGA0102");
        const std::vector<std::u16string> lines = capture.pieces();
        ASSERT_EQ(lines.size(), 2u) << Utf16ToUtf8(capture.text());
        EXPECT_TRUE(IsWarningAbout(lines[0], "aaAa"));
        EXPECT_TRUE(IsWarningAbout(lines[1], "bbBb"));
        ExpectBga0102();
    }
}

TEST_F(PictureJobsTest, OneTransparentPixelOfALayerShowsWhatLiesBelow) {
    // The layer is opaque but for one pixel: decoded here, on a thread of
    // its own, and ahead (its thread done well before it is asked for).
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        back_->Fill(nullptr, 0, 255);
        if (round == 2) {
            DecodeGrpAhead(u"BGD0100");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        DrawGrpLayers(u"BGD0100");
        EXPECT_EQ(At(3), 0x00FF0000u);
        EXPECT_EQ(At(2), 0x0000FF00u);
        EXPECT_EQ(At(4), 0x0000FF00u);
        EXPECT_EQ(test::PixelOf(*back_, 3, 1) & 0xFFFFFF, 0x0000FF00u);
    }
}

TEST_F(PictureJobsTest, AChangeIsComposedAheadOnlyWhereACopyOfItGivesTheSameBytes) {
    struct Case {
        const char16_t* code;
        bool composed;
    };
    const Case cases[] = {
        {u"BGE0102", true},   // an opaque base, every picture clean
        {u"BGF0100", false},  // a base with a transparent pixel
        {u"BGA0102", false},  // libpng warns about the base
        {u"BGE0000", false},  // a base alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.code));
        std::vector<PictureMember> members;
        for (const std::u16string& name : GrpLayerNames(c.code)) members.push_back(*FindScriptImage(ScriptArchive, name));
        DebugCapture capture;
        DecodeGrpAhead(c.code);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the workers done
        EXPECT_EQ(static_cast<bool>(TakeComposedAhead(c.code, members)), c.composed);
        DropDecodedAhead();

        // Composed with and without decoding ahead, over what was there.
        auto compose = [&](bool ahead) {
            back_->Fill(nullptr, 0x00FFFF, 255);
            ClearHistory();
            if (ahead) {
                DecodeGrpAhead(c.code);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            DrawGrpLayers(c.code);
            DropDecodedAhead();
            return std::make_pair(Bytes(back_->GetPixels(), back_->GetPixels() + back_->GetPixelBytes()), Loaded());
        };
        EXPECT_EQ(compose(true), compose(false));
    }
    // Where the base lets the old picture through, it shows.
    back_->Fill(nullptr, 0x00FFFF, 255);
    DecodeGrpAhead(u"BGF0100");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DrawGrpLayers(u"BGF0100");
    EXPECT_EQ(test::PixelOf(*back_, 5, 1) & 0xFFFFFF, 0x0000FFFFu);
}

// A picture of another code asked for first (a character drawn before the
// change) leaves the composition made ahead for its change.
TEST_F(PictureJobsTest, APictureOfAnotherCodeLeavesTheCompositionAheadForItsChange) {
    std::vector<PictureMember> members;
    for (const std::u16string& name : GrpLayerNames(u"BGE0102")) members.push_back(*FindScriptImage(ScriptArchive, name));
    DebugCapture capture;
    DecodeGrpAhead(u"BGE0102");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the workers done
    EXPECT_EQ(TakeDecodedAhead(ScriptArchive, FindScriptImage(ScriptArchive, u"BGA0000")->name), nullptr);
    EXPECT_TRUE(TakeComposedAhead(u"BGE0102", members));
    DropDecodedAhead();
}

TEST_F(PictureJobsTest, APictureThatDoesNotDecodeStopsTheCompositionThere) {
    DebugCapture capture;
    try {
        DrawGrpLayers(u"BGC0102");
        FAIL() << "no error";
    } catch (const ExceptionHandle& e) {
        EXPECT_EQ(e.line, 431);
        EXPECT_EQ(e.message_view(), u"LoadSurfaceArchive_Dx: file not found 'BGC0100.png'.\n");
    }
    // The third picture, decoded meanwhile, neither speaks nor counts as
    // loaded; the first is drawn.
    EXPECT_NE(capture.text().find(u"libpng error"), std::u16string::npos);
    EXPECT_EQ(capture.text().find(u"ccCc"), std::u16string::npos);
    EXPECT_EQ(Loaded(), (Names{u"BGC0000", u"BGC0100"}));
    EXPECT_EQ(At(0), 0x00FF0000u);
}

TEST_F(PictureJobsTest, PicturesDecodedAheadSpeakWhenTheCompositionTakesThem) {
    DebugCapture capture;
    DecodeGrpAhead(u"BGA0102");
    EXPECT_EQ(DecodedAheadCode(), u"BGA0102");
    // Long enough for the threads to be done: still nothing said or loaded.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(capture.text().empty());
    EXPECT_TRUE(Loaded().empty());
    DrawGrpLayers(u"BGA0102");
    const std::vector<std::u16string> lines = capture.pieces();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(IsWarningAbout(lines[0], "aaAa"));
    EXPECT_TRUE(IsWarningAbout(lines[1], "bbBb"));
    ExpectBga0102();
    // Each was taken once: nothing of them is left to take.
    EXPECT_FALSE(TakeDecodedAhead(ScriptArchive, u"BGA0000.png"));
}

TEST_F(PictureJobsTest, PicturesDecodedAheadAndNeverAskedForLeaveNoTrace) {
    DebugCapture capture;
    DecodeGrpAhead(u"BGC0102");  // one fails, one warns
    DecodeGrpAhead(u"BGA0102");  // in its place
    EXPECT_EQ(DecodedAheadCode(), u"BGA0102");
    EXPECT_FALSE(TakeDecodedAhead(ScriptArchive, u"BGC0002.png"));
    DropDecodedAhead();
    EXPECT_TRUE(DecodedAheadCode().empty());
    EXPECT_FALSE(TakeDecodedAhead(ScriptArchive, u"BGA0000.png"));
    EXPECT_TRUE(capture.text().empty());
    EXPECT_TRUE(Loaded().empty());
    // Asked for afterwards, the pictures decode as ever.
    DrawGrpLayers(u"BGA0102");
    EXPECT_EQ(capture.pieces().size(), 2u);
    ExpectBga0102();
}

}  // namespace
}  // namespace nesu
