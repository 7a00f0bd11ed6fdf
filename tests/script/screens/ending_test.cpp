// The ending over the demo's three ending pictures: the fades counted in
// frames, the holds in milliseconds of the headless clock, and the music's
// fade heard on the mixed audio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/frame/frame_loop.h"
#include "script/screens/ending.h"
#include "script/services/sound_naming.h"
#include "tests/script/screens/screens_fixture.h"

namespace nesu::test {
namespace {

// What the ending sprite did at one frame.
struct EndingFrame {
    uint32_t ms = 0;
    const void* picture = nullptr;
    int level = -1;
};

// One picture's frames, from its first fade-in frame to its last fade-out
// frame.
struct PictureSpan {
    size_t first = 0, last = 0;
};

class EndingTest : public ScreensTest {
protected:
    void SetUp() override {
        platform_.SetWavOutput((folder.path() / "mix.wav").string());
        ScreensTest::SetUp();
        // A steady tone as the music, so that the mix shows its level.
        tone_.reset(OpenDirArchive(folder.U16("sound")));
        SoundArchive = tone_.get();
        ConfigData.bgmVolume = 100;
    }

    // Runs the ending with the frames recorded; the sprite is the screen's
    // newest view.
    void RunRecorded() {
        frames.clear();
        FrameProbe record([this](int) {
            EndingFrame f;
            f.ms = FrameMilliseconds();
            ssView* newest = nullptr;
            for (ssView* v = screen_->GetFirstChild(); v; v = v->GetNextSibling()) newest = v;
            if (auto* sprite = dynamic_cast<DxDraw::DxSprite*>(newest)) {
                f.picture = sprite->GetSurface();
                f.level = sprite->m_Blt.level;
            }
            frames.push_back(f);
        });
        RunEnding();
    }
    // The pictures in the order shown, each to the end of its fade-out (its
    // first frame at level 0 after its fade-in).
    std::vector<PictureSpan> Pictures() const {
        std::vector<PictureSpan> out;
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].picture && (out.empty() || frames[out.back().first].picture != frames[i].picture))
                out.push_back({i, i});
        for (PictureSpan& p : out) {
            size_t i = p.first + 1;
            while (i + 1 < frames.size() && frames[i].level != 0) ++i;
            p.last = i;
        }
        return out;
    }
    // The picture's fades are 17 frames each way in steps of 16; its hold
    // (between the two) lasted at least `ms` and ended in the first frame
    // that reached it.
    void ExpectFadesAndHold(const PictureSpan& p, uint32_t ms) const {
        ASSERT_GE(p.last - p.first + 1, 34u);
        for (size_t k = 0; k < 17; ++k) {
            EXPECT_EQ(frames[p.first + k].level, std::min(16 * static_cast<int>(k), 255)) << "fade in " << k;
            EXPECT_EQ(frames[p.last - 16 + k].level, std::max(255 - 16 * static_cast<int>(k), 0)) << "fade out " << k;
        }
        for (size_t i = p.first + 17; i < p.last - 16; ++i) EXPECT_EQ(frames[i].level, 255) << i;
        const uint32_t start = frames[p.first + 17].ms;  // the clock when the hold began
        EXPECT_GE(frames[p.last - 16].ms - start, ms);
        EXPECT_LT(frames[p.last - 17].ms - start, ms);
    }

    std::vector<EndingFrame> frames;

private:
    ComPtr<IArchive> tone_;
};

// The 16-bit stereo samples of the mixed sound, as written.
std::vector<int16_t> ReadMix(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (bytes.size() <= 44) return samples;
    samples.resize((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// The loudness of the mix from ms to ms + length (the mix starts at 0 ms).
double Rms(const std::vector<int16_t>& mix, uint32_t ms, uint32_t length) {
    const size_t from = size_t{ms} * 441 / 10 * 2, to = size_t{ms + length} * 441 / 10 * 2;
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to && i < mix.size(); ++i, ++n) sum += double(mix[i]) * mix[i];
    return n ? std::sqrt(sum / double(n)) : -1;
}

TEST_F(EndingTest, EachPictureFadesInHoldsAndFadesOutThenTheMusicFadesOutOnTheMix) {
    ASSERT_EQ(EndingPictureCount, 3) << "config.xml's credit";
    ASSERT_EQ(FrameMilliseconds(), 0u) << "the mix starts with the clock";
    PlayBgmOrVoice(0, u"MUSIC", 0);
    RunRecorded();
    const std::vector<PictureSpan> shown = Pictures();
    ASSERT_EQ(shown.size(), 3u);
    ExpectFadesAndHold(shown[0], 5000);
    ExpectFadesAndHold(shown[1], 5000);
    ExpectFadesAndHold(shown[2], 20000);
    // Then 40 music steps of at least 100 ms (6 frames each) and the end.
    const size_t after = frames.size() - 1 - shown[2].last;
    EXPECT_GE(after, 240u);
    EXPECT_LE(after, 246u);
    const uint32_t fade_start = frames[shown[2].last].ms + 16;
    const uint32_t fade_end = frames.back().ms + 16;
    EXPECT_GE(fade_end - fade_start, 4000u);
    EXPECT_EQ(GetStreamId(0), -1) << "the music channel is stopped";
    EXPECT_EQ(Attached(), 0);

    // Full before the fade, falling step by step through it, silent after.
    for (int i = 0; i < 30; ++i) WaitFrame();
    ShutdownSound();
    const std::vector<int16_t> mix = ReadMix(folder.path() / "mix.wav");
    const double full = Rms(mix, fade_start - 1000, 900);
    ASSERT_GT(full, 500.0);
    double previous = full;
    for (uint32_t step = 0; step < 40; ++step) {
        const double level = Rms(mix, fade_start + 100 * step + 20, 60);
        EXPECT_LE(level, previous * 1.02 + 1) << "step " << step;
        previous = level;
    }
    EXPECT_LT(Rms(mix, fade_start + 1950, 100), full * 0.8) << "half way";
    EXPECT_EQ(Rms(mix, fade_end + 50, 300), 0.0) << "stopped";
}

TEST_F(EndingTest, AClickEndsOneHoldAndTheMusicFadesOnlyWhenItPlays) {
    struct Case {
        const char* name;
        int count;
        bool music;
        bool bgmOn;
        bool clickInFirstHold;
        size_t musicFrames;  // frames after the last picture, at least
    } cases[] = {
        {"a click in the first hold", 2, true, true, true, 240},
        {"music switched off: a silent fade", 1, true, false, false, 240},
        {"no music: no fade", 1, false, true, false, 0},
        {"no pictures: nothing at all", 0, true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndingPictureCount = c.count;
        ConfigData.enableBgm = c.bgmOn;
        StopStreamChannel(0);
        if (c.music) PlayBgmOrVoice(0, u"MUSIC", 0);
        if (c.clickInFirstHold) Schedule("0 move 400 300\n100 button-down left\n102 button-up left\n");
        const uint64_t before = platform_.frame();
        RunRecorded();
        const std::vector<PictureSpan> shown = Pictures();
        ASSERT_EQ(shown.size(), static_cast<size_t>(c.count));
        if (c.count == 0) {
            EXPECT_EQ(platform_.frame(), before) << "no frame at all";
            EXPECT_EQ(PlayingOn(0), "MUSIC") << "the music is left alone";
            continue;
        }
        const size_t hold = shown[0].last - 16 - (shown[0].first + 17);
        if (c.clickInFirstHold) {
            EXPECT_LT(hold, 100u) << "the click ended the first hold";
            ExpectFadesAndHold(shown[1], 20000);
        } else {
            ExpectFadesAndHold(shown[0], 20000);
        }
        const size_t after = frames.size() - 1 - shown.back().last;
        EXPECT_GE(after, c.musicFrames);
        EXPECT_LE(after, c.musicFrames + 6);
        EXPECT_EQ(GetStreamId(0), -1);
        EXPECT_EQ(Attached(), 0);
    }
}

TEST_F(EndingTest, TheEndCommandsOfTheScenarioShowTheEndingAndGoBackToTheTitle) {
    UseScript(".WAV MUSIC\n.END\n", {{"ed01.png", SolidPng(800, 600, 0xFF30A050)}});
    EndingPictureCount = 1;
    GameSeams.titleScreen = [] { return 1; };
    int shown = 0;
    // At full level (all but opaque) over the black of END.
    FrameProbe look([&](int) {
        const uint32_t v = Shown(400, 300);
        shown += std::abs(Red(v) - 0x30) <= 2 && std::abs(Green(v) - 0xA0) <= 2 && std::abs(Blue(v) - 0x50) <= 2;
    });
    EXPECT_EQ(Play(), kSessionTitle);
    EXPECT_GT(shown, 1000) << "the picture held 20 s";
    EXPECT_EQ(GetStreamId(0), -1);
    EXPECT_EQ(Attached(), 0);
}

}  // namespace
}  // namespace nesu::test
