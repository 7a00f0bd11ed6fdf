// The first start: the settings folder with nesu.ini and save.dat made, the
// brand splash, the title rising, a lit button, the manual's pages, and
// leaving from the title.
#include <gtest/gtest.h>

#include "tests/main/default_settings.h"
#include "tests/play/play_run.h"

namespace nesu::test {
namespace {

// The title sheet's areas: the background, and the normal and hover frames
// of the title's buttons (column 0, row r), which stand at (520, 300 + 48 r).
constexpr Area kTitleButtons{520, 300, 768, 580};
Area TitleButton(int row) { return {520, 300 + 48 * row, 768, 340 + 48 * row}; }
constexpr int kNormalFrameTop = 608, kHoverFrameTop = 896;
// Where the manual's three buttons stand.
constexpr Area kManualButtons{561, 533, 759, 583};

// Whether the screenshot shows the title sheet's background with the
// buttons of rows `rows` on their normal frames, except row `lit` on its
// hover frame.
void ExpectTitle(const Picture& shot, const DataPicture& sheet, int lit = -1) {
    ASSERT_FALSE(shot.empty());
    for (Area a : {Area{0, 0, 800, 300}, Area{0, 300, 520, 600}, Area{768, 300, 800, 600}})
        EXPECT_EQ(DifferingFromPicture(shot, a, sheet, a.left, a.top), 0u) << "the background";
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE("button row " + std::to_string(row));
        const Area b = TitleButton(row);
        const int frame_top = (row == lit ? kHoverFrameTop : kNormalFrameTop) + 48 * row;
        EXPECT_EQ(DifferingFromPicture(shot, b, sheet, 0, frame_top), 0u);
        // Between two buttons the background shows.
        const Area gap{520, b.bottom, 768, b.bottom + 8};
        EXPECT_EQ(DifferingFromPicture(shot, gap, sheet, gap.left, gap.top), 0u);
    }
}

TEST(FirstStart, TheSplashTheTitleAndTheManualThenTheTitlesLeaveEndsTheGame) {
    ProgramRun run;
    run.env["NESU_AUDIO_WAV"] = run.Path("sound.wav").string();
    run.script = PlayScript("first_start.txt");
    ASSERT_FALSE(fs::exists(run.Path("docs")));
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Reached("manual-left")) << r.err;
    EXPECT_FALSE(r.Reached("after-leave")) << "終了 ended the game at once";
    EXPECT_TRUE(r.Boxes().empty()) << "the title's leave asks nothing";

    // The settings folder was made, and every setting written back.
    EXPECT_EQ(run.Ini(), kDefaultSettingsText);
    const SaveData save = ReadSaveData(run.SettingsFolder() / "save.dat");
    ASSERT_TRUE(save.opened);
    EXPECT_EQ(save.globalNames, (std::vector<std::string>{"SCENE", "ALBUM", "COMMON"}));
    ASSERT_EQ(save.common.size(), 2308u);
    EXPECT_EQ(save.LastSlot(), -1);
    EXPECT_EQ(save.HeroName(0), "朝霧") << "the names of config.xml";
    EXPECT_EQ(save.HeroName(1), "陽太");
    EXPECT_TRUE(save.ReadPages().empty());
    EXPECT_TRUE(save.scenes.empty());
    EXPECT_TRUE(save.albums.empty());
    EXPECT_TRUE(save.slots.empty());

    // The splash rises out of black and holds the brand picture (blended
    // over black, a step or two off in a channel).
    const DataPicture brand = LoadDataPicture("script.saf", "brand.png");
    const Picture splash = run.Shot("splash");
    EXPECT_EQ(DifferingFromPicture(splash, kWholeScreen, brand, 0, 0, 2), 0u);
    const double rising = Brightness(run.Shot("splash-rising")) / Brightness(splash);
    EXPECT_GT(rising, 0.3);
    EXPECT_LT(rising, 0.65);

    const DataPicture sheet = LoadDataPicture("script.saf", "title/title.png");
    {
        SCOPED_TRACE("the title");
        ExpectTitle(run.Shot("title"), sheet);
    }
    {
        SCOPED_TRACE("はじめから under the pointer");
        ExpectTitle(run.Shot("hover"), sheet, 1);
    }
    {
        SCOPED_TRACE("back from the manual");
        ExpectTitle(run.Shot("title-again"), sheet);
    }

    // The manual's pages are its pictures, with the three buttons over them.
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE("manual page " + std::to_string(page));
        const DataPicture base = LoadDataPicture("script.saf", "title/rm_base" + std::to_string(page) + ".bmp");
        const Picture shot = run.Shot("manual-" + std::to_string(page));
        EXPECT_EQ(DifferingFromPicture(shot, {0, 0, 800, 533}, base, 0, 0), 0u);
        EXPECT_GT(DifferingFromPicture(shot, kManualButtons, base, kManualButtons.left, kManualButtons.top), 1000u)
            << "the buttons stand over the page";
    }
    // (The pointer rests on a button: the buttons' row is left out.)
    EXPECT_TRUE(Same(run.Shot("manual-next-of-4"), run.Shot("manual-1"), {0, 0, 800, 533}));
    EXPECT_TRUE(Same(run.Shot("manual-previous-of-1"), run.Shot("manual-4"), {0, 0, 800, 533}));

    // The splash is silent; the title's music begins with the title.
    const MixedSound sound = ReadMixedSound(run.Path("sound.wav"));
    const uint64_t title = MarkFrame(r, "title");
    EXPECT_EQ(sound.Peak(0, title - 20), 0);
    EXPECT_GT(sound.Level(title, title + 120), 300.0);
}

}  // namespace
}  // namespace nesu::test
