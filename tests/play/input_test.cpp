// Quick clicks and key presses, whose press and release both come between
// two frames, each act once where the player makes them; Alt+Enter toggles
// full screen without turning the page.
#include <gtest/gtest.h>

#include "tests/play/play_run.h"

namespace nesu::test {
namespace {

TEST(PlayerInput, ClicksAndKeysPressedAndReleasedWithinAFrameEachActOnce) {
    ProgramRun run;
    run.frameLimit = 6000;
    run.script = PlayScript({"to_title.txt", "taps.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each page turned waited for its click or Return.
    ASSERT_TRUE(r.Reached("backlog-left")) << r.err;

    // The title's マニュアル, the manual's 次 and 戻.
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE("manual page " + std::to_string(page));
        const DataPicture base = LoadDataPicture("script.saf", "title/rm_base" + std::to_string(page) + ".bmp");
        EXPECT_EQ(DifferingFromPicture(run.Shot("manual-" + std::to_string(page)), {0, 0, 800, 533}, base, 0, 0), 0u);
    }
    const DataPicture title = LoadDataPicture("script.saf", "title/title.png");
    EXPECT_EQ(DifferingFromPicture(run.Shot("title-again"), {0, 0, 800, 300}, title, 0, 0), 0u);

    // Escape hid the message window and brought it back on the same page.
    const Picture page3 = run.Shot("page-3");
    EXPECT_GT(Differing(run.Shot("hidden"), page3, kMessageText), 10000u);
    EXPECT_TRUE(Same(run.Shot("hidden"), page3, kScene));
    EXPECT_TRUE(SamePage(run.Shot("shown-again"), page3));

    // The backlog's up arrow and cursor up each scrolled one line, as a
    // press held for a frame does.
    const Area lines{0, 0, 680, 600};
    const Picture backlog = run.Shot("backlog"), up1 = run.Shot("up-1");
    EXPECT_GT(Differing(up1, backlog, lines), 1000u);
    EXPECT_TRUE(Same(run.Shot("down"), backlog));
    EXPECT_TRUE(Same(run.Shot("up-1-held"), up1));
    EXPECT_GT(Differing(run.Shot("up-2"), up1, lines), 1000u);
    EXPECT_TRUE(Same(run.Shot("up-1-again"), up1));
    // Escape left it.
    EXPECT_TRUE(SamePage(run.Shot("after-backlog"), run.Shot("page-10")));
}

TEST(PlayerInput, AltEnterTogglesFullScreenBothWaysWithoutTurningThePage) {
    ProgramRun run;
    run.frameLimit = 6000;
    run.script = PlayScript({"to_title.txt", "new_game.txt", "alt_enter.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("toggled")) << r.err;
    const Picture page = run.Shot("page");
    for (const char* shot : {"full-screen", "window", "full-screen-again"}) {
        SCOPED_TRACE(shot);
        EXPECT_TRUE(SamePage(run.Shot(shot), page));
    }
    // Return alone still turns it.
    EXPECT_TRUE(r.Reached("page-2")) << r.err;
    // Three toggles: the game ended in full screen.
    EXPECT_EQ(run.Ini().rfind("[nesu]\nFullScreen=1\n", 0), 0u) << run.Ini();
}

}  // namespace
}  // namespace nesu::test
