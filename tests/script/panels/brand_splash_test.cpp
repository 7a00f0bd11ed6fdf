// The brand splash: its fades counted in frames, the clicks that cut them
// short, and what is left when it cannot be shown or is interrupted.
#include "script/panels/brand_splash.h"

#include <gtest/gtest.h>

#include <vector>

#include "script/frame/frame_loop.h"
#include "tests/script/game_fixture.h"

namespace nesu {
namespace {

class BrandSplashTest : public test::GameSceneTest {
protected:
    BrandSplashTest() : archive_({test::File(u"brand.png", test::SolidPng(200, 100, 0xFFFFFFFF))}) {}
    void SetUp() override {
        GameSceneTest::SetUp();
        baseChildren = ScreenChildren();
    }
    std::vector<int> Probed() {
        std::vector<int> shown;
        test::FrameProbe probe([&](int) { shown.push_back(test::Red(Shown(50, 50))); });
        ShowBrandSplash();
        EXPECT_EQ(ScreenChildren(), baseChildren);
        return shown;
    }

    test::ScriptArchiveScope archive_;
    int baseChildren = 0;
};

TEST_F(BrandSplashTest, FadesInHoldsFiveSecondsAndFadesOut) {
    const std::vector<int> shown = Probed();
    // 65 frames in (0, 4, ... 252, 255), 5000 ms, 65 frames out.
    ASSERT_EQ(shown.size(), 65u + 300u + 65u);
    EXPECT_EQ(shown[0], 0);
    EXPECT_NEAR(shown[32], 128, 1);
    EXPECT_NEAR(shown[64], 254, 1);
    EXPECT_NEAR(shown[65 + 150], 254, 1);
    EXPECT_NEAR(shown[365], 254, 1);  // 255
    EXPECT_NEAR(shown[365 + 32], 126, 1);  // 127
    EXPECT_EQ(shown.back(), 0);
    EXPECT_EQ(Shown(300, 50), 0u);  // beside the picture
}

TEST_F(BrandSplashTest, LeftClicksCutEachStepShort) {
    Schedule(
        "0 move 400 300\n"
        "10 button-down left\n11 button-up left\n"  // in: whole at once
        "20 button-down left\n21 button-up left\n"  // ends the hold
        "30 button-down left\n31 button-up left");  // out: gone at once
    const std::vector<int> shown = Probed();
    ASSERT_EQ(shown.size(), 31u);
    EXPECT_LT(shown[9], 200);
    EXPECT_NEAR(shown[11], 254, 1);
    EXPECT_NEAR(shown[21], 254, 1);  // the fade out starts at 255
    EXPECT_GT(shown[30], 200);       // the frame that saw the click is the last
    RunFrames(1);
    EXPECT_EQ(Shown(50, 50), 0u);
}

TEST_F(BrandSplashTest, EnterEndsOnlyTheHold) {
    Schedule("10 key-down 0x1C\n11 key-up 0x1C\n80 key-down 0x1C\n81 key-up 0x1C\n");
    const std::vector<int> shown = Probed();
    EXPECT_EQ(shown.size(), 65u + 16u + 65u);  // the hold ends at frame 80
}

TEST_F(BrandSplashTest, AMissingPictureIsAnError) {
    test::ScriptArchiveScope none({test::File(u"other.png", test::SolidPng(1, 1, 0xFF000000))});
    const test::Thrown e = test::ErrorOf([] { ShowBrandSplash(); });
    EXPECT_EQ(e.message, u"Script Error: file not found 'brand'.");
    EXPECT_EQ(ScreenChildren(), baseChildren);
}

TEST_F(BrandSplashTest, AnInterruptionRemovesTheSplash) {
    JumpHandlerScope scope;
    test::FrameProbe probe([](int frame) {
        if (frame == 100) JumpRequest = JUMP_REWIND;
    });
    int code = -1;
    try {
        ShowBrandSplash();
    } catch (const ScriptException& e) {
        code = e.code;
    }
    EXPECT_EQ(code, SCRIPTEX_REWIND);
    EXPECT_EQ(ScreenChildren(), baseChildren);
}

}  // namespace
}  // namespace nesu
