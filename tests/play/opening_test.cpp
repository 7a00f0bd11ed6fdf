// The opening read page by page: pictures fading in and changing, a
// character standing where config.xml puts her letter, the hero's names in
// the text, and the voices, the music and the effects, each heard alone by
// switching the other kinds off in nesu.ini.
#include <gtest/gtest.h>

#include "tests/play/play_run.h"

namespace nesu::test {
namespace {

constexpr int kPages = 10;

// The frames over which page n (1 to 10) was printed and read: from the
// click that turned the page before (the click on はじめから for the first)
// to its page cursor.
std::pair<uint64_t, uint64_t> PageSpan(const ProgramResult& r, int page) {
    const uint64_t from = page == 1 ? MarkFrame(r, "title") : MarkFrame(r, "page-" + std::to_string(page - 1));
    return {from, MarkFrame(r, "page-" + std::to_string(page))};
}

std::string Settings(bool voice, bool music, bool effects) {
    return std::string("[nesu]\nEnableVoice=") + (voice ? "1" : "0") + "\nEnableBgm=" + (music ? "1" : "0") +
           "\nEnableSe=" + (effects ? "1" : "0") + "\n";
}

// A kind of sound heard alone: the pages at which something sounds, and
// those at which nothing does.
struct Hearing {
    const char* name;  // of the test
    bool voice, music, effects;
    std::vector<int> sounding;
    std::vector<int> silent;
};
void PrintTo(const Hearing& h, std::ostream* out) { *out << h.name; }

const Hearing kHearings[] = {
    // 琴音's three lines.
    {"VoicesAlone", true, false, false, {6, 8, 10}, {1, 2, 3, 4, 5, 7, 9}},
    // The evening's theme under every page.
    {"MusicAlone", false, true, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}},
    // The train until it stops, then the station's chime, which rings out
    // while the seventh page is read.
    {"EffectsAlone", false, false, true, {1, 2, 3, 4, 5, 6}, {8, 9, 10}},
    {"NothingSwitchedOn", false, false, false, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
};

class OpeningSounds : public testing::TestWithParam<Hearing> {};

TEST_P(OpeningSounds, EachKindPlaysWhereTheScenarioHasItAndIsSilentWhereItsSwitchIsOff) {
    const Hearing& row = GetParam();
    ProgramRun run;
    run.WriteIni(Settings(row.voice, row.music, row.effects));
    run.env["NESU_AUDIO_WAV"] = run.Path("sound.wav").string();
    run.script = PlayScript({"to_title.txt", "opening.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("page-22")) << r.err;
    const MixedSound sound = ReadMixedSound(run.Path("sound.wav"));
    for (int page : row.sounding) {
        const auto [from, to] = PageSpan(r, page);
        EXPECT_GT(sound.Level(from, to), 200.0) << "page " << page;
    }
    // A voice still speaking when the page is turned stops with the frame
    // that takes the click.
    for (int page : row.silent) {
        const auto [from, to] = PageSpan(r, page);
        EXPECT_EQ(sound.Peak(from + 2, to), 0) << "page " << page;
    }
    if (row.sounding.empty()) {
        EXPECT_EQ(sound.Peak(0, sound.frames()), 0) << "not a sample from start to end";
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, OpeningSounds, testing::ValuesIn(kHearings),
                         [](const testing::TestParamInfo<Hearing>& info) { return std::string(info.param.name); });

// Where a pixel of the screenshot `mid` lies between `from` and `to`, in
// every channel, at the pixels of the area where those two differ plainly:
// the share of them.
double ShareBetween(const Picture& from, const Picture& mid, const Picture& to, Area area) {
    size_t differ = 0, between = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t a = from.At(x, y), m = mid.At(x, y), b = to.At(x, y);
            bool plain = false, inside = true;
            for (int shift : {16, 8, 0}) {
                const int ca = Channel(a, shift), cm = Channel(m, shift), cb = Channel(b, shift);
                if (std::abs(ca - cb) < 40) continue;
                plain = true;
                inside = inside && cm > std::min(ca, cb) && cm < std::max(ca, cb);
            }
            differ += plain;
            between += plain && inside;
        }
    return differ ? static_cast<double>(between) / static_cast<double>(differ) : 0;
}

DataPicture Character(const std::string& letter, const std::string& body, const std::string& face) {
    return Figure(LoadDataPicture("script.saf", letter + "00" + body + "00.png"),
                  LoadDataPicture("script.saf", letter + "0000" + face + ".png"));
}

TEST(Opening, PicturesFadeInAndChangeCharactersStandAtTheirLettersPlacesAndTheNamesAreInTheText) {
    ProgramRun run;
    run.script = PlayScript({"to_title.txt", "opening.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("page-22")) << r.err;

    // The sea fades in from black; the town then fades in over it.
    const Picture black(Picture{800, 600, std::vector<uint32_t>(800 * 600, 0)});
    EXPECT_GT(ShareBetween(black, run.Shot("rising"), run.Shot("page-1"), kScene), 0.95);
    EXPECT_GT(ShareBetween(run.Shot("page-4"), run.Shot("fading"), run.Shot("page-5"), kScene), 0.95);

    // 琴音 (K) in front of the square: the CHR table puts her letter at 220,
    // with the square's backdrop (H01) behind her.
    const DataPicture smiling = Character("K", "01", "02");
    const Picture greeting = run.Shot("page-6");
    EXPECT_GT(ShareShown(greeting, smiling, 220, 0, kScene), 0.99);
    EXPECT_LT(ShareShown(greeting, smiling, 40, 0, kScene), 0.2);
    const DataPicture square = LoadDataPicture("script.saf", "H010000.jpg");
    EXPECT_EQ(DifferingFromPicture(greeting, {0, 0, 200, 400}, square, 0, 0), 0u);
    // Her look changes (CHR K010103): only her face, where she stands.
    const Area change = DifferenceBox(run.Shot("page-9"), run.Shot("page-10"), kScene);
    const Area before = VisibleBox(LoadDataPicture("script.saf", "K000002.png"), 220, 0);
    const Area after = VisibleBox(LoadDataPicture("script.saf", "K000003.png"), 220, 0);
    const Area face{std::min(before.left, after.left), std::min(before.top, after.top),
                    std::max(before.right, after.right), std::max(before.bottom, after.bottom)};
    EXPECT_TRUE(Inside(change, face)) << change << " outside " << face;
    EXPECT_GT(change.right, change.left);

    // The next morning: 時任 (T) by CHR at 220, then 琴音 comes in from
    // the left by CHL, whose table puts her letter at 40.
    const DataPicture keeper = Character("T", "01", "02");
    EXPECT_GT(ShareShown(run.Shot("page-17"), keeper, 220, 0, kScene), 0.99);
    const Picture both = run.Shot("page-18");
    EXPECT_GT(ShareShown(both, smiling, 40, 0, kScene), 0.99);
    EXPECT_LT(ShareShown(both, smiling, 220, 0, kScene), 0.2);

    // The hero's names of config.xml are in the text: with other names the
    // pages that name him read otherwise, the others alike.
    ProgramRun renamed;
    renamed.script = PlayScript({"to_title.txt", "rename_at_title.txt", "opening.txt"});
    const ProgramResult rr = renamed.Run();
    EXPECT_EQ(rr.exitCode, 0) << rr.err;
    ASSERT_TRUE(rr.Reached("names") && rr.Reached("page-22")) << rr.err;
    for (int page : {6, 8, 18}) {
        const std::string shot = "page-" + std::to_string(page);
        EXPECT_GT(Differing(run.Shot(shot), renamed.Shot(shot), kMessageText), 100u) << shot;
        EXPECT_TRUE(Same(run.Shot(shot), renamed.Shot(shot), kScene)) << shot;
    }
    for (int page : {5, 7, 10}) {
        const std::string shot = "page-" + std::to_string(page);
        EXPECT_TRUE(Same(run.Shot(shot), renamed.Shot(shot), kMessageText)) << shot;
    }
    const SaveData save = ReadSaveData(renamed.SettingsFolder() / "save.dat");
    EXPECT_EQ(save.HeroName(0), "山田");
    EXPECT_EQ(save.HeroName(1), "太郎");
}

}  // namespace
}  // namespace nesu::test
