// The extras before and after a play: the CG album's and the scene
// replay's items locked at the first start; after the road home (which
// shows the sea's picture and passes the opening's scene) the sea's
// picture and the opening unlocked, the pictures shown in turn, and the
// opening replayed, left from the menu and played to its end; and a load
// chosen during a replay.
#include <gtest/gtest.h>

#include "tests/play/play_run.h"

namespace nesu::test {
namespace {

// Where the items of a page stand (140 x 105 each).
const int kItemX[] = {200, 460, 200, 460};
const int kItemY[] = {140, 140, 330, 330};
Area Item(int i) { return {kItemX[i], kItemY[i], kItemX[i] + 140, kItemY[i] + 105}; }

// Which frame of the thumbnail sheet the item shows: its own row (normal
// or hover, 144 pixels to the right), or the locked one under all rows.
enum class Shows { kLocked, kOwn, kOwnLit };
bool ItemShows(const Picture& shot, const DataPicture& sheet, int item, int row, Shows shows) {
    const int x = shows == Shows::kOwnLit ? 144 : 0;
    const int y = shows == Shows::kLocked ? sheet.height - 110 : row * 110;
    return DifferingFromPicture(shot, Item(item), sheet, x, y) == 0;
}

TEST(Extras, BeforeAnyPlayTheAlbumsAndTheReplaysItemsAreLocked) {
    ProgramRun run;
    run.script = PlayScript({"to_title.txt", "extras_locked.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("back-at-title")) << r.err;

    const DataPicture album_sheet = LoadDataPicture("script.saf", "title/cg_thumb1.png");
    const DataPicture replay_sheet = LoadDataPicture("script.saf", "title/s_thumb1.png");
    ASSERT_EQ(album_sheet.height, 880);
    ASSERT_EQ(replay_sheet.height, 990);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_TRUE(ItemShows(run.Shot("album"), album_sheet, i, i, Shows::kLocked));
        EXPECT_TRUE(ItemShows(run.Shot("replay"), replay_sheet, i, i, Shows::kLocked));
        if (i < 3) {
            EXPECT_TRUE(ItemShows(run.Shot("album-2"), album_sheet, i, 4 + i, Shows::kLocked));
        }
    }
    // The album's page around its items is its page picture; the pointer
    // over a locked item and a click on it change nothing.
    const DataPicture page = LoadDataPicture("script.saf", "title/cg_p1.png");
    EXPECT_EQ(DifferingFromPicture(run.Shot("album"), {0, 0, 800, 130}, page, 0, 0), 0u);
    EXPECT_TRUE(Same(run.Shot("album-hover"), run.Shot("album")));
    EXPECT_TRUE(Same(run.Shot("album-clicked"), run.Shot("album")));
    EXPECT_GT(Differing(run.Shot("album-2"), run.Shot("album")), 10000u) << "the second page";
    EXPECT_TRUE(Same(run.Shot("replay-clicked"), run.Shot("replay")));

    const SaveData save = ReadSaveData(run.SettingsFolder() / "save.dat");
    EXPECT_TRUE(save.scenes.empty());
    EXPECT_TRUE(save.albums.empty());
}

TEST(Extras, AfterOnePlayTheSeenPictureAndTheOpeningAreUnlockedShownAndReplayed) {
    ProgramRun run;
    run.script = PlayScript({"to_title.txt", "new_game_skipping.txt", "ending_home.txt", "extras_unlocked.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("scene-ended")) << r.err;

    // The album: the sea (the first item) unlocked, lit under the pointer;
    // the rest locked.
    const DataPicture album_sheet = LoadDataPicture("script.saf", "title/cg_thumb1.png");
    EXPECT_TRUE(ItemShows(run.Shot("album"), album_sheet, 0, 0, Shows::kOwn));
    EXPECT_TRUE(ItemShows(run.Shot("album-hover"), album_sheet, 0, 0, Shows::kOwnLit));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(ItemShows(run.Shot("album"), album_sheet, i, i, Shows::kLocked)) << i;
    // Its two pictures in turn, then the first again: the sea with the
    // window's frame, then the sea alone.
    const DataPicture sea = LoadDataPicture("script.saf", "EVG000000.jpg");
    EXPECT_EQ(DifferingFromPicture(run.Shot("cg-2"), kWholeScreen, sea, 0, 0), 0u);
    EXPECT_GT(Differing(run.Shot("cg-1"), run.Shot("cg-2")), 10000u);
    EXPECT_TRUE(Same(run.Shot("cg-3"), run.Shot("cg-1")));
    EXPECT_TRUE(Same(run.Shot("album-back"), run.Shot("album-hover")));

    // The replay: the opening unlocked, the rest locked.
    const DataPicture replay_sheet = LoadDataPicture("script.saf", "title/s_thumb1.png");
    EXPECT_TRUE(ItemShows(run.Shot("replay"), replay_sheet, 0, 0, Shows::kOwn));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(ItemShows(run.Shot("replay"), replay_sheet, i, i, Shows::kLocked)) << i;
    // Its first page shows the picture the album showed; saving is greyed.
    EXPECT_TRUE(Similar(run.Shot("replayed-1"), run.Shot("cg-1"), kScene));
    EXPECT_TRUE(r.Logged("headless: command 40010 ignored: its menu item \"セーブする(S)\" is greyed")) << r.err;
    // Back in the replay menu, from the menu and at the scene's end.
    EXPECT_TRUE(Same(run.Shot("replay-again"), run.Shot("replay")));
    EXPECT_TRUE(Same(run.Shot("scene-ended"), run.Shot("replay")));
    EXPECT_TRUE(ReadSaveData(run.SettingsFolder() / "save.dat").slots.empty()) << "no quick save in a replay";
}

TEST(Extras, ALoadChosenDuringAReplayLeavesTheReplayAndLoadsTheSlot) {
    // A first play reaches the opening's scene and quick-saves its first
    // page; the second plays it again from the replay, in the same
    // documents folder.
    ProgramRun first;
    first.script = PlayScript({"to_title.txt", "new_game.txt", "replay_setup.txt"});
    const ProgramResult r1 = first.Run();
    EXPECT_EQ(r1.exitCode, 0) << r1.err;
    ASSERT_TRUE(r1.Reached("page-1")) << r1.err;
    ASSERT_EQ(ReadSaveData(first.SettingsFolder() / "save.dat").Numbers(), std::vector<int>{91});

    ProgramRun second;
    second.env["NESU_DOCUMENTS"] = first.Path("docs").string();
    second.script = PlayScript({"to_title.txt", "replay_load.txt"});
    const ProgramResult r = second.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("done")) << r.err;
    EXPECT_TRUE(SamePage(second.Shot("replayed"), first.Shot("page-1")));
    EXPECT_TRUE(SamePage(second.Shot("loaded"), first.Shot("page-1")));
    // Out of the replay: the save dialog opens from the menu again.
    EXPECT_TRUE(r.Reached("save-dialog")) << r.err;
    EXPECT_FALSE(r.Logged("is greyed")) << r.err;
}

}  // namespace
}  // namespace nesu::test
