// A menu jump during every fade and wait of the screens: each screen goes
// with everything it put on the screen, and the jump ends where it belongs.
#include <gtest/gtest.h>

#include <string>

#include "script/frame/frame_loop.h"
#include "script/records/save_records.h"
#include "script/screens/ending.h"
#include "script/services/sound_naming.h"
#include "tests/script/screens/screens_fixture.h"

namespace nesu::test {
namespace {

class MenuJumpTest : public ScreensTest {
protected:
    void BackToTitle() { platform_.Command(ID_TO_TITLE); }
};

TEST_F(MenuJumpTest, AJumpDuringAnyWaitOfTheTitleAndTheScreensUnderItLeavesNothingAttached) {
    PlayOnce();
    // The album's first item and the replay's.
    const PageScreenLayout album = ReadPageScreenLayout(kCgAlbumElement);
    const POINT item{album.pages[0].items[0].pos.x + 20, album.pages[0].items[0].pos.y + 20};
    const auto extras = [this] {
        At("extras", [this] { Click(InSlot(4)); });
        When("extras up", [this] { return ShowsButton(512, 0, false); });
    };
    struct Case {
        const char* name;
        std::function<void()> reach;  // the steps that reach the wait; the last one's act jumps
        bool runs;                    // the jump is taken by the run of a new game
    };
    const Case cases[] = {
        // A jump during the fade-in waits for the menu, which takes it.
        {"title fade-in", [&] { When("fade-in", After(5), [this] { BackToTitle(); }); }, false},
        // One during the fade-out waits for the run of the new game.
        {"title fade-out",
         [&] {
             At("new game", [this] {
                 Click(InSlot(1));
                 Schedule("6 command 40003\n");
             });
         },
         true},
        {"prologue question",
         [&] {
             At("new game", [this] {
                 ReadFlags::Set(kReadFlagCount - 1);
                 Click(InSlot(1));
             });
             When("question", [this] { return Attached() == 9; }, [this] { BackToTitle(); });
         },
         false},
        {"settings menu",
         [&] {
             At("settings", [this] { Click(InSlot(3)); });
             When("settings up", [this] { return ShowsButton(256, 0, false); }, [this] { BackToTitle(); });
         },
         false},
        {"extras menu", [&] { extras(); When("extras", After(2), [this] { BackToTitle(); }); }, false},
        {"manual",
         [&] {
             At("manual", [this] { Click(InSlot(0)); });
             When("manual up", After(20), [this] { BackToTitle(); });
         },
         false},
        {"album page",
         [&] {
             extras();
             When("album", After(1), [this] { Click(InSlot(0)); });
             When("album up", [this] { return PlayingOn(0) == "M_ALBUM"; }, [this] { BackToTitle(); });
         },
         false},
        {"album viewer",
         [&] {
             extras();
             When("album", After(1), [this] { Click(InSlot(0)); });
             When("album up", [this] { return PlayingOn(0) == "M_ALBUM"; }, [&] { Click(item); });
             // The title's 7 sprites, the extras' 3, the page's 8 and the picture.
             When("viewer up", [this] { return Attached() == 19; }, [this] { BackToTitle(); });
         },
         false},
        {"replay page",
         [&] {
             extras();
             When("replay", After(1), [this] { Click(InSlot(1)); });
             When("replay up", [this] { return Attached() == 18; }, [this] { BackToTitle(); });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        at_node = [](const ScriptStateNode&) {};
        c.reach();
        EXPECT_EQ(Play(), kSessionTitle);
        EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
        EXPECT_EQ(Attached(), 0);
        EXPECT_EQ(JumpRequest, JUMP_NONE);
        EXPECT_EQ(!seen.empty(), c.runs);
        EXPECT_EQ(GetStreamId(0), -1);
    }
}

TEST_F(MenuJumpTest, AJumpDuringEveryWaitOfTheEndingRemovesItsPicture) {
    EndingPictureCount = 1;
    struct Case {
        const char* name;
        int frame;
    } cases[] = {{"fade-in", 5}, {"hold", 200}, {"fade-out", 1225}, {"music fade", 1300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayBgmOrVoice(0, u"M_ENDING", 0);
        Schedule(std::to_string(c.frame) + " command 40003\n");
        const uint64_t start = platform_.frame();
        int code = -1;
        {
            JumpHandlerScope jumps;
            try {
                RunEnding();
            } catch (const ScriptException& e) {
                code = e.code;
            }
        }
        EXPECT_EQ(code, SCRIPTEX_TITLE);
        EXPECT_NEAR(static_cast<double>(platform_.frame() - start), c.frame, 1) << "ended by the jump";
        EXPECT_EQ(Attached(), 0);
        StopStreamChannel(0);
    }
}

}  // namespace
}  // namespace nesu::test
