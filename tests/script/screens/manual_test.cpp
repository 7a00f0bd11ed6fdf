// The manual's four pages, from the title and from the window menu in the
// middle of a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/screens/screens_fixture.h"

namespace nesu::test {
namespace {

class ManualTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The files are numbered from 1 and the array from 0: pages[3] is rm_base4.
        for (int i = 0; i < 4; ++i) pages[i] = Picture("title/rm_base" + std::to_string(i + 1));
        parts = Picture("title/rm_parts");
    }
    void TearDown() override {
        for (SurfaceRef& p : pages) p = SurfaceRef();
        parts = SurfaceRef();
        ScreensTest::TearDown();
    }

    // Page k (from 0) above the buttons, and the three buttons.
    bool PageUp(int k) const {
        if (!Shows(0, 0, pages[k], AreaFrame(0, 0, 800, 520))) return false;
        // All three buttons must be unlit, so this is false while the pointer rests on one of
        // them. Steps that follow a click on a button compare the page alone instead.
        for (int b = 0; b < 3; ++b)
            if (!ButtonShows(b, false)) return false;
        return true;
    }
    static constexpr int kButtonX[3] = {561, 635, 709};  // previous, next, back
    // Rows of the sheet in the order of kButtonX; the lit frames stand 56 to the right. Next when
    // lit is the 50 by 50 square at 56,0, drawn at 635,533.
    static constexpr int kFrameTop[3] = {56, 0, 112};
    bool ButtonShows(int b, bool hover) const {
        return Shows(kButtonX[b], 533, parts, AreaFrame(hover ? 56 : 0, kFrameTop[b], 50, 50));
    }
    static POINT In(int b) { return {kButtonX[b] + 20, 553}; }

    SurfaceRef pages[4];
    SurfaceRef parts;
};

TEST_F(ManualTest, FromTheTitleItTurnsItsFourPagesBothWaysAndGoesBack) {
    // The values index kButtonX and kFrameTop, so their order must match.
    enum { kPrevious, kNext, kBack };
    At("manual", [this] { Click(InSlot(0)); });
    When("page 1", [this] { return PageUp(0); }, [this] { Move(In(kNext)); });
    When("next lit", [this] { return ButtonShows(kNext, true); }, [this] {
        EXPECT_TRUE(ButtonShows(kPrevious, false) && ButtonShows(kBack, false));
        Click(In(kNext));
    });
    // Next from page 2 to 4 and round to 1, then previous round to 4.
    When("page 2", [this] { return Shows(0, 0, pages[1], AreaFrame(0, 0, 800, 520)); }, [this] { Click(In(kNext)); });
    // The pointer still rests on next after the last click, which is why PageUp(2) would not do
    // here.
    When("page 3", [this] { return Shows(0, 0, pages[2], AreaFrame(0, 0, 800, 520)); }, [this] { Click(In(kNext)); });
    When("page 4", [this] { return Shows(0, 0, pages[3], AreaFrame(0, 0, 800, 520)); }, [this] { Click(In(kNext)); });
    When("page 1 after 4", [this] { return Shows(0, 0, pages[0], AreaFrame(0, 0, 800, 520)); },
         [this] { Click(In(kPrevious)); });
    When("page 4 before 1", [this] { return Shows(0, 0, pages[3], AreaFrame(0, 0, 800, 520)); }, [this] {
        // The last two columns and rows of a button's frame answer nothing.
        Click({kButtonX[kNext] + 48, 540});
    });
    // One count serves both waits: the first ends at 6 and the second runs on to 12, six looks
    // after its own click.
    int frames = 0;
    When("beside the square", [&] { return ++frames == 6; }, [&] { Click({kButtonX[kBack] + 10, 533 + 49}); });
    // Had either click been answered, next would have turned to page 1 and back would have left
    // for the title.
    When("below the square", [&] { return ++frames == 12; }, [&] {
        EXPECT_TRUE(Shows(0, 0, pages[3], AreaFrame(0, 0, 800, 520))) << "still page 4";
        // Both buttons at once on next: the manual takes the right one.
        ClickBoth(In(kNext));
    });
    // Taking the left button would have turned the page to 1; the title shows that the right one
    // won and closed the manual.
    When("title again", [this] { return TitleMenuUp(); }, [this] { Click(InSlot(5)); });
    EXPECT_EQ(Play(), kSessionLeave);
    EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
    EXPECT_EQ(Attached(), 0);
}

TEST_F(ManualTest, FromTheWindowMenuMidGameItCoversTheSceneAndLeavesItAsItWas) {
    struct Case {
        const char* name;
        bool jumpInside;  // back to the title chosen while the manual is up
    } cases[] = {{"back", false}, {"jump while open", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both passes share the fixture, and a MESSAGE left from the first would make the second
        // take its first message for a later one.
        seen.clear();
        At("new game", [this] { Click(InSlot(1)); });
        // Well into the second message, its picture long shown.
        uint64_t message_frame = 0;
        // The newest entry differs from the first MESSAGE found from the second message on, so
        // message_frame stays 0 until then.
        at_node = [&](const ScriptStateNode& node) {
            if (node.m_nKind == TextScript::MESSAGE && Seen("MESSAGE") != &seen.back())
                message_frame = platform_.frame();
        };
        std::vector<uint32_t> scene;
        int scene_views = 0;
        // Walks the samples in the order in which they were stored, 80 rows of 160, so the two
        // loops must stay alike. It must not run before the mid-game step has filled scene.
        const auto sceneShown = [this, &scene] {
            for (int y = 0, i = 0; y < 400; y += 5)
                for (int x = 0; x < 800; x += 5, ++i)
                    if (Shown(x, y) != scene[static_cast<size_t>(i)]) return false;
            return true;
        };
        // Without the test for 0 this would come true at frame 6, before any message.
        When("mid-game", [&] { return message_frame != 0 && platform_.frame() > message_frame + 5; }, [&] {
            scene.clear();
            for (int y = 0; y < 400; y += 5)
                for (int x = 0; x < 800; x += 5) scene.push_back(Shown(x, y));
            // Compared after the manual closes, so that a view it left behind is noticed even
            // where the picture looks the same.
            scene_views = Attached();
            platform_.Command(ID_MANUAL);
        });
        When("manual", [this] { return PageUp(0); }, [this] { Click(In(1)); });
        When("page 2", [this] { return Shows(0, 0, pages[1], AreaFrame(0, 0, 800, 520)); }, [&] {
            if (c.jumpInside)
                platform_.Command(ID_TO_TITLE);
            else
                RightClick({400, 300});
        });
        // In the other case the title was already chosen inside the manual, and a step waiting for
        // the scene would never be taken.
        if (!c.jumpInside)
            When("the scene again", [&] { return Attached() == scene_views && sceneShown(); },
                 [this] { platform_.Command(ID_TO_TITLE); });
        EXPECT_EQ(Play(), kSessionTitle);
        EXPECT_TRUE(AllStepsTaken()) << StepsLeft();
        EXPECT_EQ(Attached(), 0);
        // The jump must be used up, or it would carry over into the next pass.
        EXPECT_EQ(JumpRequest, JUMP_NONE);
    }
}

}  // namespace
}  // namespace nesu::test
