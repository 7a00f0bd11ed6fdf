// Saving and loading the way a player does: セーブする from the menu with a
// comment in Japanese, ロード from the title and ロードする from the menu; the quick-save ring of the
// message window's button going round, and its quick load; and Ctrl+Z
// taking the player back to the start of the page.
#include <gtest/gtest.h>

#include "tests/play/dialog_log.h"
#include "tests/play/play_run.h"

namespace nesu::test {
namespace {

// A pixel of a slot header's thumbnail (140 x 105, rows stored bottom-up,
// blue, green, red, unused), as 0xRRGGBB.
uint32_t ThumbnailAt(const std::string& header, int x, int y) {
    const size_t at = 100 + static_cast<size_t>(104 - y) * 560 + static_cast<size_t>(x) * 4;
    return uint32_t{static_cast<uint8_t>(header[at + 2])} << 16 | uint32_t{static_cast<uint8_t>(header[at + 1])} << 8 |
           static_cast<uint8_t>(header[at]);
}

// Whether the thumbnail shows the scene of the screenshot made small (the
// picture, which the message window covers on the screen but not in the
// thumbnail): over a grid of 7 x 3 cells of its upper 63 rows, each
// cell's mean colour within `tolerance` of the same part of the screen's.
bool ThumbnailShows(const std::string& header, const Picture& shot, double tolerance = 8) {
    if (header.size() != 65796 || shot.empty()) return false;
    for (int cy = 0; cy < 3; ++cy)
        for (int cx = 0; cx < 7; ++cx)
            for (int shift : {16, 8, 0}) {
                double thumb = 0, screen = 0;
                for (int y = cy * 21; y < cy * 21 + 21; ++y)
                    for (int x = cx * 20; x < cx * 20 + 20; ++x) thumb += Channel(ThumbnailAt(header, x, y), shift);
                for (int y = cy * 120; y < cy * 120 + 120; ++y)
                    for (int x = cx * 800 / 7; x < (cx + 1) * 800 / 7; ++x) screen += Channel(shot.At(x, y), shift);
                thumb /= 21 * 20;
                screen /= 120.0 * ((cx + 1) * 800 / 7 - cx * 800 / 7);
                if (std::abs(thumb - screen) > tolerance) return false;
            }
    return true;
}

// The save/load dialog's line of a slot that holds a save of the headless
// clock's day, with its comment padded to 30 bytes of CP932.
std::string SlotLine(char lead, int number, const std::string& comment) {
    char head[64];
    std::snprintf(head, sizeof head, "%c%02d 2009/04/01 12:34:56 ", lead, number);
    return head + comment + std::string(30 - Cp932(comment).size(), ' ') + " ";
}
std::string EmptySlotLine(int number) {
    char line[96];
    std::snprintf(line, sizeof line, " %02d ----/--/-- --:--:-- --------------------------------", number);
    return line;
}

TEST(Saves, AMenuSaveWithAJapaneseCommentAndLoadsFromTheTitleAndFromTheMenu) {
    ProgramRun run;
    run.script = PlayScript({"to_title.txt", "new_game.txt", "menu_save.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("loaded")) << r.err;

    // The first save's dialog: 99 empty lines, none marked or selected.
    const std::vector<std::string> empty = DialogShown(r.err, "セーブ", 1021, 0);
    ASSERT_EQ(empty.size(), 100u);
    for (int n = 1; n <= 99; ++n) EXPECT_EQ(empty[n], std::to_string(n - 1) + ": " + EmptySlotLine(n));
    // The notice after the save.
    EXPECT_GT(Differing(run.Shot("saved-notice"), run.Shot("page-1"), {108, 340, 692, 382}), 5000u);
    // The third dialog: both saves listed, the last one marked and chosen;
    // the comment of the line chosen in the edit; いいえ at the question
    // kept the old save.
    const std::vector<std::string> both = DialogShown(r.err, "セーブ", 1021, 1);
    ASSERT_EQ(both.size(), 100u);
    EXPECT_EQ(both[3], "2: " + SlotLine(' ', 3, "夕暮れの海"));
    EXPECT_EQ(both[5], "4: " + SlotLine('>', 5, "汐見町に着いた") + " selected");
    EXPECT_EQ(DialogShown(r.err, "セーブ", 1023, 0), std::vector<std::string>{"夕暮れの海"});
    EXPECT_NE(std::find(r.Boxes().begin(), r.Boxes().end(),
                        "\"上書き\": 3番のデータに上書きしてもよろしいですか？ -> no"),
              r.Boxes().end())
        << r.err;
    // The load dialog from the title lists the same; slot 5 loads its page.
    EXPECT_EQ(DialogShown(r.err, "ロード", 1021, 0), both);
    EXPECT_EQ(DialogShown(r.err, "ロード", 1023, 0), std::vector<std::string>{"汐見町に着いた"});
    EXPECT_TRUE(SamePage(run.Shot("loaded"), run.Shot("page-5")));
    // Slot 3 from the menu's load during that page: the first page again.
    ASSERT_TRUE(r.Reached("loaded-from-menu")) << r.err;
    EXPECT_TRUE(SamePage(run.Shot("loaded-from-menu"), run.Shot("page-1")));

    // save.dat: the two slots with their comments in CP932, their pages
    // and what they showed and played.
    const SaveData save = ReadSaveData(run.SettingsFolder() / "save.dat");
    ASSERT_EQ(save.Numbers(), (std::vector<int>{3, 5}));
    EXPECT_EQ(save.LastSlot(), 4) << "the index of slot 5";
    const SlotHeader sea = ReadSlotHeader(save.Slot(3)->header);
    const SlotHeader town = ReadSlotHeader(save.Slot(5)->header);
    EXPECT_EQ(sea.comment, Cp932("夕暮れの海"));
    EXPECT_EQ(town.comment, Cp932("汐見町に着いた"));
    EXPECT_EQ(std::vector<int>({sea.year, sea.month, sea.day, sea.hour, sea.minute, sea.second}),
              std::vector<int>({2009, 4, 1, 12, 34, 56}));
    EXPECT_EQ(town.page - sea.page, 4) << "four pages on";
    EXPECT_EQ(sea.pageState[0], "2 EVG100000");
    EXPECT_EQ(sea.pageState[2], "1 M_EVENING");
    EXPECT_EQ(sea.pageState[3], "2 TRAIN") << "the train's loop";
    EXPECT_EQ(town.pageState[0], "2 BGA1000");
    EXPECT_EQ(town.pageState[3], "0");
    for (const SlotHeader* h : {&sea, &town})
        EXPECT_EQ(std::vector<int>({h->thumbWidth, h->thumbHeight, h->thumbBits}), std::vector<int>({140, 105, 32}));
    // The sea's thumbnail is the screen made small; the town's its own
    // picture.
    EXPECT_TRUE(ThumbnailShows(save.Slot(3)->header, run.Shot("page-1")));
    EXPECT_FALSE(ThumbnailShows(save.Slot(3)->header, run.Shot("page-5"))) << "not any picture";
    const DataPicture town_thumb = LoadDataPicture("script.saf", "thumb/BGA.tif");
    ASSERT_EQ(town_thumb.width, 140);
    size_t differing = 0;
    for (int y = 0; y < 105; ++y)
        for (int x = 0; x < 140; ++x) differing += ThumbnailAt(save.Slot(5)->header, x, y) != (town_thumb.At(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0u);
}

TEST(Saves, TenQuickSavesGoRoundTheRingOfNineAndTheQuickLoadTakesTheNewest) {
    ProgramRun run;
    run.script = PlayScript({"to_title.txt", "new_game.txt", "quick_ring.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("loaded")) << r.err;

    // Slots 91 to 99 hold the nine newest, newest first, each one page
    // before the one above it; the first quick save is gone.
    const SaveData save = ReadSaveData(run.SettingsFolder() / "save.dat");
    ASSERT_EQ(save.Numbers(), (std::vector<int>{91, 92, 93, 94, 95, 96, 97, 98, 99}));
    const int newest = ReadSlotHeader(save.Slot(91)->header).page;
    for (int number = 91; number <= 99; ++number) {
        const SlotHeader h = ReadSlotHeader(save.Slot(number)->header);
        EXPECT_EQ(h.page, newest - (number - 91)) << "slot " << number;
        EXPECT_EQ(h.comment, "") << "slot " << number;
    }
    EXPECT_EQ(save.LastSlot(), -1) << "quick saves do not mark a slot in the dialog";
    // The load dialog lists them in lines 91 to 99 like any slot.
    const std::vector<std::string> lines = DialogShown(r.err, "ロード", 1021, 0);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines[90], "89: " + EmptySlotLine(90));
    for (int number = 91; number <= 99; ++number)
        EXPECT_EQ(lines[number], std::to_string(number - 1) + ": " + SlotLine(' ', number, ""));
    // The quick load: the tenth page, where the newest was made.
    EXPECT_TRUE(SamePage(run.Shot("loaded"), run.Shot("page-10")));
    EXPECT_FALSE(SamePage(run.Shot("loaded"), run.Shot("page-9")));
}

TEST(Saves, CtrlZAnsweredNoChangesNothingAndAnsweredYesPlaysThePageAgainFromItsStart) {
    ProgramRun run;
    run.WriteIni("[nesu]\nEnableBgm=0\nEnableSe=0\n");  // the voices alone
    run.env["NESU_AUDIO_WAV"] = run.Path("sound.wav").string();
    run.script = PlayScript({"to_title.txt", "new_game.txt", "read_to_page_8.txt", "rewind.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("backlog-again")) << r.err;

    const std::string question = "\"確認\": シナリオを少し戻ります。よろしいですか？";
    EXPECT_EQ(r.Boxes(), (std::vector<std::string>{question + " -> no", question + " -> yes"}));
    const MixedSound sound = ReadMixedSound(run.Path("sound.wav"));
    const Picture page = run.Shot("voice-ended");
    // いいえ: the page stays, silent.
    EXPECT_TRUE(SamePage(run.Shot("kept"), page));
    EXPECT_EQ(sound.Peak(MarkFrame(r, "kept"), MarkFrame(r, "kept") + 60), 0);
    // はい: the page is built again (as a load builds it) and its text
    // prints again from the start, and the voice speaks again; then the
    // page as it was.
    EXPECT_GT(Differing(run.Shot("reprinting"), page, kMessageText), 1000u);
    EXPECT_GT(sound.Level(MarkFrame(r, "back"), MarkFrame(r, "again")), 200.0);
    EXPECT_TRUE(SamePage(run.Shot("again"), page));
    // The line is in the backlog once, as before.
    EXPECT_TRUE(Same(run.Shot("backlog-again"), run.Shot("backlog")));
    EXPECT_TRUE(ReadSaveData(run.SettingsFolder() / "save.dat").slots.empty());
}

}  // namespace
}  // namespace nesu::test
