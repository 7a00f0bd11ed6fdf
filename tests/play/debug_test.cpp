// The debug window of the -d option, opened from its menu at a page: the
// page's pictures and sounds, a variable shown, made and changed, the
// lists of the variables and the scenes, and a jump to a label that waits
// for the next page break.
#include <gtest/gtest.h>

#include "tests/play/dialog_log.h"
#include "tests/play/play_run.h"

namespace nesu::test {
namespace {

using Lines = std::vector<std::string>;

TEST(Debug, TheDebugWindowShowsThePageChangesAVariableListsAndJumpsAtTheNextPageBreak) {
    ProgramRun run;
    run.args = {"-d"};
    run.script = PlayScript({"to_title.txt", "debug_window.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("closed")) << r.err;

    EXPECT_TRUE(r.Logged("headless: command 40013 ignored: its menu item \"変数表示\" is greyed")) << "on the title";
    // The first page: the sea (a GRP picture), no character, the evening's
    // music and the train's looping sound.
    const std::string window = "デバッグウィンドウ";
    const Lines line = DialogShown(r.err, window, 1077);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_GT(std::atoi(line[0].c_str()), 0) << line[0];
    EXPECT_EQ(DialogShown(r.err, window, 1069), Lines{"-----"});
    EXPECT_EQ(DialogShown(r.err, window, 1070, 0), Lines{"EVG100000"});
    EXPECT_EQ(DialogShown(r.err, window, 1075), Lines{"-----"});
    EXPECT_EQ(DialogShown(r.err, window, 1071), Lines{"M_EVENING"});
    EXPECT_EQ(DialogShown(r.err, window, 1072), Lines{"TRAIN (Loop)"});
    EXPECT_EQ(DialogShown(r.err, window, 1073), Lines{"-----"});

    // The variable: asked for a name, not found, made with 5 and shown
    // again; the lists; the unknown label refused.
    const Lines boxes = r.Boxes();
    const Lines expected{"\"エラー\": 変数名を入力してください -> ok",
                         "\"エラー\": 変数がありません -> ok",
                         "\"エラー\": 変数がありません。新たに現在の数値で追加しますか？ -> yes",
                         "\"変数\": 変更しました -> ok",
                         "\"エラー\": 指定したラベルがありません -> ok"};
    EXPECT_EQ(boxes, expected) << r.err;
    EXPECT_EQ(DialogShown(r.err, window, 1064), Lines{"5"});
    // The list is sorted by its lines' text (the names right-aligned).
    EXPECT_EQ(DialogShown(r.err, "変数一覧", 1071, 0),
              (Lines{"", "0:     A010 : 0", "1:     B010 : 0", "2:     C010 : 0", "3:     CLUE : 0", "4:     D010 : 0",
                     "5:     GEAR : 0", "6:     SAYA : 0", "7:    XDAYS : 5", "8:   KOTONE : 0"}));
    EXPECT_EQ(DialogShown(r.err, "シーン再生フラグ一覧", 1071), (Lines{"", "0: OPENING"}));

    // The jump waited for the page break: the page stayed; then the next
    // morning's first page, the town alone, its commands run (the
    // variables reset, the day's set).
    EXPECT_TRUE(Same(run.Shot("after-jump"), run.Shot("page-1"), {0, 0, 740, 600}));
    const DataPicture town = LoadDataPicture("script.saf", "BGA0000.jpg");
    EXPECT_EQ(DifferingFromPicture(run.Shot("morning"), {0, 0, 800, 400}, town, 0, 0, 1), 0u);
    EXPECT_EQ(DialogShown(r.err, window, 1070, 1), Lines{"BGA0000"});
    EXPECT_EQ(DialogShown(r.err, "変数一覧", 1071, 1),
              (Lines{"", "0:     A010 : 0", "1:     B010 : 0", "2:     C010 : 0", "3:     CLUE : 0", "4:     D010 : 0",
                     "5:     GEAR : 0", "6:     REPR : 1", "7:     SAYA : 0", "8:     TURN : 0", "9:    XDAYS : 3",
                     "10:   KOTONE : 0"}));
}

}  // namespace
}  // namespace nesu::test
