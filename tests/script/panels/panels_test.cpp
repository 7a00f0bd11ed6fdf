// The question and notice panels answered through headless input, and the
// font-change callback.
#include "script/panels/panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"
#include "script/panels/font_change.h"
#include "tests/script/game_fixture.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using test::U;


class PanelsTest : public test::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        const RECT panels{72, 240, 656, 322};
        SystemImage->Fill(&panels, 0x2040A0, 255);
        baseChildren = ScreenChildren();
    }
    // The screen at a point inside "は" (the answer at (264, 42) of the view
    // at (40, 152)) and inside "い" of "いいえ" (at (360, 42)).
    char Yes() const { return test::Tone(Shown(304 + 10, 194 + 10)); }
    char No() const { return test::Tone(Shown(400 + 10, 194 + 10)); }

    int baseChildren = 0;
};

TEST_F(PanelsTest, TheQuestionIsAnsweredByALeftClickOnAnAnswer) {
    std::vector<char> yes, no;
    int during = 0;
    test::FrameProbe probe([&](int) {
        yes.push_back(Yes());
        no.push_back(No());
        during = ScreenChildren();
    });
    // Escape, Enter and the right button over an answer do nothing, nor does
    // a click beside the answers; the left button on "はい" answers.
    Schedule(
        "1 move 320 200\n"
        "3 key-down 0x01\n4 key-up 0x01\n5 key-down 0x1C\n6 key-up 0x1C\n"
        "7 button-down right\n8 button-up right\n"
        "9 move 380 200\n10 button-down left\n11 button-up left\n"
        "12 move 320 200\n14 button-down left\n15 button-up left");
    const uint64_t start = Frame();
    EXPECT_EQ(ShowYesNoBox(U("ロードしてもよろしいですか？")), 1);
    EXPECT_EQ(Frame() - start, 15u);
    EXPECT_EQ(during, baseChildren + 2);  // the panel and its view
    EXPECT_EQ(ScreenChildren(), baseChildren);
    ASSERT_GE(yes.size(), 14u);
    EXPECT_EQ(yes[0], 'W');
    EXPECT_EQ(no[0], 'W');
    EXPECT_EQ(yes[2], 'R');    // hovered
    EXPECT_EQ(yes[10], 'W');  // off it, beside the answers
    EXPECT_EQ(yes[13], 'R');
    EXPECT_EQ(no[13], 'W');
    // The question stands centred on the first line: 13 characters of 32.
    EXPECT_EQ(test::Tone(Shown(40 + (720 - 13 * 32) / 2 + 10, 152 + 10)), 'W');
}

TEST_F(PanelsTest, NoAnswersZeroAndMovingBetweenAnswersTurnsTheHoveredOneRed) {
    std::vector<char> yes, no;
    test::FrameProbe probe([&](int) {
        yes.push_back(Yes());
        no.push_back(No());
    });
    Schedule("1 move 320 200\n4 move 420 200\n7 button-down left\n8 button-up left");
    EXPECT_EQ(ShowYesNoBox(u"?"), 0);
    ASSERT_GE(yes.size(), 7u);
    EXPECT_EQ(yes[2], 'R');
    EXPECT_EQ(no[2], 'W');
    EXPECT_EQ(yes[5], 'W');
    EXPECT_EQ(no[5], 'R');
}

TEST_F(PanelsTest, AFontChangeWhileAskingIsFollowedAndPassedOn) {
    std::vector<uint32_t> bits;
    test::FrameProbe probe([&](int frame) {
        if (frame == 2) {  // what the settings dialog does
            std::copy_n(u"Other", 6, ConfigData.fontName);
            SettingsChanged |= SETTINGS_FONT;
        }
        bits.push_back(SettingsChanged & SETTINGS_FONT);
    });
    Schedule("1 move 320 200\n6 button-down left\n7 button-up left");
    EXPECT_EQ(ShowYesNoBox(u"?"), 1);
    ASSERT_FALSE(fonts.fonts.opened.empty());
    EXPECT_EQ(fonts.fonts.opened.back().face, u"Other");  // the view's font made again
    EXPECT_EQ(fonts.fonts.opened.back().height, 32);
    ASSERT_GE(bits.size(), 4u);
    EXPECT_EQ(bits[3], 0u);  // taken by the panel...
    EXPECT_EQ(SettingsChanged & SETTINGS_FONT, uint32_t{SETTINGS_FONT});  // ...and passed on
}

TEST_F(PanelsTest, AJumpWhileAskingRemovesThePanel) {
    JumpHandlerScope scope;
    test::FrameProbe probe([](int frame) {
        if (frame == 1) SettingsChanged |= SETTINGS_FONT;
        if (frame == 3) JumpRequest = JUMP_LOAD;
    });
    int code = -1;
    try {
        ShowYesNoBox(u"?");
    } catch (const ScriptException& e) {
        code = e.code;
    }
    EXPECT_EQ(code, SCRIPTEX_LOAD);
    EXPECT_EQ(ScreenChildren(), baseChildren);
    EXPECT_EQ(SettingsChanged & SETTINGS_FONT, uint32_t{SETTINGS_FONT});
}

TEST_F(PanelsTest, TheNoticeWaitsForTheReleaseThenForItsTime) {
    Schedule("0 move 400 300\n0 button-down left");
    RunFrames(2);
    ASSERT_NE(InputState.held & INPUT_LBUTTON, 0u);
    std::vector<char> text;
    test::FrameProbe probe([&](int) { text.push_back(test::Tone(Shown(40 + (720 - 7 * 32) / 2 + 10, 344 + 10))); });
    Schedule("10 button-up left");
    const uint64_t start = Frame();
    ShowNotice(U("セーブしました"), 2000);
    // The release is seen by the 11th frame, then 2000 ms of 16.667 ms frames.
    EXPECT_EQ(Frame() - start, 11u + 120u);
    EXPECT_EQ(ScreenChildren(), baseChildren);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), 'W');
    EXPECT_EQ(text.back(), 'W');
}

TEST_F(PanelsTest, AClickEnterOrEscapeEndsTheNotice) {
    for (const char* input : {"20 button-down left\n21 button-up left", "20 key-down 0x1C\n21 key-up 0x1C",
                              "20 key-down 0x01\n21 key-up 0x01", "20 button-down right\n21 button-up right"}) {
        SCOPED_TRACE(input);
        Schedule(std::string("0 move 400 300\n") + input);
        const uint64_t start = Frame();
        ShowNotice(u"x", 2000);
        EXPECT_EQ(Frame() - start, 21u);  // the frame that sees the press
        RunFrames(2);
    }
}

TEST_F(PanelsTest, TheNoticeIsGoneOnEveryRoad) {
    {
        JumpHandlerScope scope;
        test::FrameProbe probe([](int frame) {
            if (frame == 5) JumpRequest = JUMP_TITLE;
        });
        EXPECT_THROW(ShowNotice(u"x", 2000), ScriptException);
        EXPECT_EQ(ScreenChildren(), baseChildren);
    }
    Schedule("5 close");
    EXPECT_EQ(test::ErrorOf([] { ShowNotice(u"x", 2000); }).type, kExceptionQuit);
    EXPECT_EQ(ScreenChildren(), baseChildren);
    QuitRequest = 0;
}

TEST(FontChange, TheCallbackThrowsOnlyAfterAChange) {
    SettingsChanged = SETTINGS_STOPSKIP;
    EXPECT_NO_THROW(ThrowIfFontChanged(0));
    SettingsChanged |= SETTINGS_FONT;
    try {
        ThrowIfFontChanged(7);
        ADD_FAILURE() << "no exception";
    } catch (const ScriptException& e) {
        EXPECT_EQ(e.code, SCRIPTEX_INTERRUPT);
    }
    EXPECT_TRUE(TakeFontChange());
    EXPECT_FALSE(TakeFontChange());
    EXPECT_EQ(SettingsChanged, uint32_t{SETTINGS_STOPSKIP});
    SettingsChanged = 0;
}

}  // namespace
}  // namespace nesu
