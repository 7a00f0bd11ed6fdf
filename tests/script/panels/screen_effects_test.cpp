// The screen transitions counted in frames on the headless frame step,
// with the screen's pixels probed at chosen frames, and what each leaves
// behind when a menu jump or a quit cuts it short.
#include "script/panels/screen_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "script/frame/frame_loop.h"
#include "tests/script/game_fixture.h"

namespace nesu {
namespace {

using test::Red;

class ScreenEffectsTest : public test::GameSceneTest {
protected:
    // Runs the effect and returns what the screen showed (red channel at
    // (100, 100)) at the end of each of its frames.
    template <class F>
    std::vector<int> Probed(F&& effect) {
        std::vector<int> shown;
        test::FrameProbe probe([&](int) { shown.push_back(Red(Shown(100, 100))); });
        effect();
        return shown;
    }
    void ShowOnScreen(uint32_t rgb) {
        ScreenSprite->GetSurface()->Fill(nullptr, rgb, 255);
        ScreenSprite->Invalidate(DxDraw::DIRTY_CHANGED);
        RunFrames(1);
    }
    uint32_t OnScreenSprite(int x, int y) const { return test::PixelOf(*ScreenSprite->GetSurface(), x, y) & 0xFFFFFF; }
};

TEST_F(ScreenEffectsTest, FadeScreenOutTakes129FramesThenShowsBlack) {
    ShowOnScreen(0xFFFFFF);
    PendingScreen = 0;
    const std::vector<int> shown = Probed([] { FadeScreenOut(); });
    ASSERT_EQ(shown.size(), 130u);
    EXPECT_NEAR(shown[0], 254, 1);    // opacity 255
    EXPECT_NEAR(shown[64], 126, 1);   // 127
    EXPECT_NEAR(shown[127], 1, 1);    // 1
    EXPECT_EQ(shown[128], 0);         // 0
    EXPECT_EQ(shown[129], 0);         // black, as a plain copy
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i], shown[i - 1]) << i;
    EXPECT_EQ(PendingScreen, uint32_t{PENDING_FILL});
    EXPECT_EQ(ScreenSprite->m_Blt.flags, 0u);
    EXPECT_EQ(OnScreenSprite(0, 0), 0u);
    EXPECT_EQ(test::PixelOf(*BackSurface, 0, 0), 0u);  // filled opaque black
}

TEST_F(ScreenEffectsTest, GrpTransitionFadesWhiteInOver129Frames) {
    PendingScreen = PENDING_PICTURE;
    const std::vector<int> shown = Probed([this] {
        GrpTransition();
        EXPECT_EQ(LayerChildren(0), 1);  // the fading sprite is gone
    });
    ASSERT_EQ(shown.size(), 130u);
    EXPECT_EQ(shown[0], 0);  // opacity 0 draws nothing
    EXPECT_NEAR(shown[64], 128, 1);
    EXPECT_NEAR(shown[127], 253, 1);  // 254
    EXPECT_NEAR(shown[128], 254, 1);  // 255
    EXPECT_EQ(shown[129], 255);       // white, as a plain copy
    EXPECT_EQ(PendingScreen, uint32_t{PENDING_PICTURE | PENDING_FILL});
    EXPECT_EQ(OnScreenSprite(799, 599), 0xFFFFFFu);
    EXPECT_EQ(ScreenSprite->m_Blt.flags, 0u);
}

TEST_F(ScreenEffectsTest, FlushPendingScreenCases) {
    struct Case {
        const char* what;
        uint32_t pending;
        uint8_t fastDraw;
        int skip;
        size_t frames;       // frames the call runs
        uint32_t pendingAfter;
        int firstShown;      // red at (100, 100) at the end of the first frame
    } cases[] = {
        {"a picture over a picture: 17 frames", PENDING_PICTURE, 0, 0, 18, 0, 0},
        {"a picture over a solid fill: 129 frames", PENDING_PICTURE | PENDING_FILL, 0, 0, 130, 0, 0},
        {"fast draw: at once", PENDING_PICTURE | PENDING_FILL, 1, 0, 1, 0, 255},
        {"skipping: at once", PENDING_PICTURE, 0, 1, 1, 0, 255},
        {"skip while Shift: at once", PENDING_PICTURE, 0, 2, 1, 0, 255},
        {"nothing pending, a fill shown", PENDING_FILL, 0, 0, 0, PENDING_FILL, -1},
        {"nothing at all", 0, 0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowOnScreen(0);
        ScreenSprite->Hide();
        BackSurface->Fill(nullptr, 0xFFFFFF, 255);
        PendingScreen = c.pending;
        ConfigData.fastDraw = c.fastDraw;
        SkipMode = c.skip;
        const std::vector<int> shown = Probed([] { FlushPendingScreen(); });
        ASSERT_EQ(shown.size(), c.frames);
        EXPECT_EQ(PendingScreen, c.pendingAfter);
        EXPECT_EQ(LayerChildren(0), 1);
        if (c.frames == 0) {
            EXPECT_FALSE(ScreenSprite->IsShown());
            continue;
        }
        if (c.frames == 18) {
            EXPECT_NEAR(shown[1], 15, 1);  // opacity 16
            EXPECT_NEAR(shown[15], 239, 1);  // 240
            EXPECT_NEAR(shown[16], 254, 1);  // 255
        }
        EXPECT_NEAR(shown[0], c.firstShown, 1);
        EXPECT_EQ(shown.back(), 255);
        EXPECT_TRUE(ScreenSprite->IsShown());
        EXPECT_EQ(ScreenSprite->m_Blt.flags, 0u);
        EXPECT_EQ(OnScreenSprite(400, 300), 0xFFFFFFu);
    }
}

// Raises a menu jump (back to the title) at the end of frame n of the
// effect; the next frame throws it.
class JumpAt {
public:
    explicit JumpAt(int n) : probe_([n](int frame) {
        if (frame == n) JumpRequest = JUMP_TITLE;
    }) {}

private:
    JumpHandlerScope scope_;
    test::FrameProbe probe_;
};

template <class F>
int CodeOf(F&& effect) {
    try {
        effect();
    } catch (const ScriptException& e) {
        return e.code;
    }
    return -1;
}

TEST_F(ScreenEffectsTest, AJumpDuringAFadeIn) {
    BackSurface->Fill(nullptr, 0xFFFFFF, 255);
    PendingScreen = PENDING_PICTURE | PENDING_FILL;
    {
        JumpAt jump(5);
        EXPECT_EQ(CodeOf([] { FlushPendingScreen(); }), SCRIPTEX_TITLE);
    }
    // The picture is put on screen at once, the fading sprite is gone, and
    // the picture still counts as pending.
    EXPECT_EQ(LayerChildren(0), 1);
    EXPECT_EQ(OnScreenSprite(0, 0), 0xFFFFFFu);
    EXPECT_EQ(ScreenSprite->m_Blt.flags, 0u);
    EXPECT_EQ(PendingScreen, uint32_t{PENDING_PICTURE | PENDING_FILL});

    ShowOnScreen(0);
    {
        JumpAt jump(5);
        EXPECT_EQ(CodeOf([] { GrpTransition(); }), SCRIPTEX_TITLE);
    }
    EXPECT_EQ(LayerChildren(0), 1);
    EXPECT_EQ(OnScreenSprite(0, 0), 0u);  // the white is not copied on
}

TEST_F(ScreenEffectsTest, AJumpDuringTheFadeOutLeavesTheSpriteHalfFaded) {
    ShowOnScreen(0xFFFFFF);
    {
        JumpAt jump(10);
        EXPECT_EQ(CodeOf([] { FadeScreenOut(); }), SCRIPTEX_TITLE);
    }
    EXPECT_EQ(ScreenSprite->m_Blt.flags, 2u);
    // Frame 10 showed 235; the next opacity was set before its frame threw.
    EXPECT_EQ(ScreenSprite->m_Blt.level, 233);
}

TEST_F(ScreenEffectsTest, AQuitDuringAFadeRemovesTheFadingSprite) {
    for (auto effect : {+[] { GrpTransition(); }, +[] { FlushPendingScreen(); }}) {
        PendingScreen = PENDING_PICTURE;
        Schedule("4 close");  // the player closes the window (confirmed)
        const test::Thrown e = test::ErrorOf(effect);
        EXPECT_EQ(e.type, kExceptionQuit);
        EXPECT_EQ(LayerChildren(0), 1);
        QuitRequest = 0;
    }
}

TEST_F(ScreenEffectsTest, NothingWithoutTheScene) {
    DxDraw::DxSprite* saved = ScreenSprite;
    ScreenSprite = nullptr;
    PendingScreen = PENDING_PICTURE;
    const uint64_t before = Frame();
    FadeScreenOut();
    GrpTransition();
    FlushPendingScreen();
    EXPECT_EQ(Frame(), before);
    ScreenSprite = saved;
}

}  // namespace
}  // namespace nesu
