// The window's own roads out of the game: タイトルに戻る from the menu, the
// close box answered いいえ and then はい (and 終了 asking the same), and F12.
#include <gtest/gtest.h>

#include "tests/play/play_run.h"
#include "tests/play/settings_file.h"

namespace nesu::test {
namespace {

const char kCloseQuestion[] = "\"終了\": 終了してもよろしいですか？";

TEST(Shell, BackToTheTitleFromTheMenuDuringAPageAndOnTheTitleItself) {
    ProgramRun run;
    run.script = PlayScript({"to_title.txt", "title_shot.txt", "new_game.txt", "menu_to_title.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("page-1-again")) << r.err;

    // The title as it first rose, within the title's fade of 16 frames
    // after the page's end.
    EXPECT_TRUE(Same(run.Shot("title-again"), run.Shot("title")));
    EXPECT_LT(MarkFrame(r, "title-again") - MarkFrame(r, "page-2"), 60u);
    // On the title, it sinks (dark half way) and rises again.
    EXPECT_LT(Brightness(run.Shot("title-sinking")), 0.8 * Brightness(run.Shot("title")));
    EXPECT_TRUE(Same(run.Shot("title-restarted"), run.Shot("title")));
    EXPECT_GE(MarkFrame(r, "title-restarted") - MarkFrame(r, "title-again"), 30u) << "16 frames each way";
    // はじめから starts over from the first page, read now, so that the
    // skip button shows.
    const Picture again = run.Shot("page-1-again"), first = run.Shot("page-1");
    EXPECT_TRUE(SamePage(again, first));
    EXPECT_GT(Differing(again, first, WindowButton(1)), 100u);
    EXPECT_TRUE(r.Boxes().empty()) << r.err;

    // The two pages read are kept.
    const SaveData save = ReadSaveData(run.SettingsFolder() / "save.dat");
    EXPECT_EQ(save.ReadPages(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(save.slots.empty());
}

TEST(Shell, TheCloseBoxAnsweredNoLetsTheGameGoOnAndAnsweredYesEndsIt) {
    ProgramRun run;
    run.WriteIni("[nesu]\nMessageWait=3\n");
    run.script = PlayScript({"to_title.txt", "new_game.txt", "close_box.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("asked-again")) << r.err;
    EXPECT_FALSE(r.Reached("after-yes")) << "the game ended at once";
    EXPECT_TRUE(r.Reached("page-3")) << "the game went on after いいえ";

    const std::vector<std::string> boxes = r.Boxes();
    EXPECT_EQ(boxes, (std::vector<std::string>{std::string(kCloseQuestion) + " -> no",
                                               std::string(kCloseQuestion) + " -> no",
                                               std::string(kCloseQuestion) + " -> yes"}));
    EXPECT_GT(Differing(run.Shot("page-1"), run.Shot("page-2"), kMessageText), 1000u) << "the next page";
    // The settings written back, the file's own value kept.
    EXPECT_EQ(ReadSettingsValues(run.Ini()), SettingsWith({{"MessageWait", "3"}}));
    EXPECT_EQ(ReadSaveData(run.SettingsFolder() / "save.dat").ReadPages(), (std::vector<int>{0, 1, 2, 3}));
}

TEST(Shell, F12EndsTheGameWithoutAQuestion) {
    ProgramRun run;
    run.WriteIni("[nesu]\nEnableSe=0\n");
    run.script = PlayScript({"to_title.txt", "new_game.txt", "f12.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("page-1")) << r.err;
    EXPECT_FALSE(r.Reached("after-f12"));
    EXPECT_TRUE(r.Boxes().empty()) << r.err;
    EXPECT_EQ(ReadSettingsValues(run.Ini()), SettingsWith({{"EnableSe", "0"}}));
    EXPECT_EQ(ReadSaveData(run.SettingsFolder() / "save.dat").ReadPages(), (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace nesu::test
