// The game's message window: its five buttons as the screen shows them,
// and the background tinted from the settings, probed on the window's
// pixels.
#include "script/panels/message_window.h"

#include <gtest/gtest.h>

#include "tests/script/game_fixture.h"

namespace nesu {
namespace {

using test::Blue;
using test::Green;
using test::Red;

class MessageWindowTest : public test::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // The sheet: the window's background area, and each button a grey of
        // its own (button i: 0x30 + 0x28 i).
        const RECT area{0, 40, 800, 240};
        SystemImage->Fill(&area, 0xC0A0FF, 255);
        for (int i = 0; i < kMessageWindowButtonCount; ++i) {
            const uint32_t grey = 0x30 + 0x28 * i;
            SystemImage->FillXYWH(752, 288 + 24 * i, 48, 24, grey << 16 | grey << 8 | grey, 255);
        }
        window = new MessageWindow(800, 200, 8, 24, 44, 16);
        window->SetPos(0, 400);
        SceneLayers[23]->AddChild(window);
        GameMessageWindow = window;
        // The background black, so that what is seen of a button is its own.
        window->GetBackground()->Fill(nullptr, 0, 255);
        RunFrames(1);
    }

    MessageWindow* window = nullptr;
};

TEST_F(MessageWindowTest, FiveButtonsAtTheRightEdgeWithTheirHitRectangles) {
    EXPECT_EQ(window->GetView()->GetWidth(), 768);
    EXPECT_EQ(window->GetView()->GetHeight(), 140);
    EXPECT_EQ(window->GetView()->GetFlags() & DxDraw::TEXT_ANTIALIAS, 0u);
    for (int i = 0; i < kMessageWindowButtonCount; ++i) {
        SCOPED_TRACE(i);
        DxDraw::DxSprite* b = window->buttons[i];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetParent(), static_cast<ssGroup*>(window));
        EXPECT_EQ(b->m_Blt.flags, DxDraw::BLT_ALPHA | 2u);
        EXPECT_EQ(b->m_Blt.level, 0x80);
        const RECT hit{752, 440 + 24 * i, 800, 464 + 24 * i};
        EXPECT_EQ(window->buttonRects[i], hit);
        EXPECT_EQ(b->m_rcCurrent, hit);  // where the screen draws it
        // Half the button's grey over the black window.
        const int grey = 0x30 + 0x28 * i;
        EXPECT_NEAR(Red(Shown(770, 450 + 24 * i)), grey / 2, 1);
    }
    EXPECT_EQ(Shown(740, 450), 0u);  // left of the buttons: the window
}

TEST_F(MessageWindowTest, ButtonsLightUpAndHide) {
    window->SetButtonLit(BUTTON_SKIP, true);
    window->SetButtonShown(BUTTON_QUICKSAVE, false);
    RunFrames(1);
    EXPECT_EQ(window->buttons[BUTTON_SKIP]->m_Blt.level, 0xFF);
    EXPECT_NEAR(Red(Shown(770, 474)), 0x58, 1);
    EXPECT_EQ(Shown(770, 522), 0u);
    window->SetButtonLit(BUTTON_SKIP, false);
    window->SetButtonShown(BUTTON_QUICKSAVE, true);
    RunFrames(1);
    EXPECT_NEAR(Red(Shown(770, 474)), 0x58 / 2, 1);
    EXPECT_NEAR(Red(Shown(770, 522)), 0xA8 / 2, 1);
    EXPECT_EQ(window->buttonRects[BUTTON_QUICKSAVE], (RECT{752, 512, 800, 536}));
}

TEST_F(MessageWindowTest, TheBackgroundIsTheSheetTintedByTheBaseColour) {
    ApplyMessageWindowColor(&ConfigData);  // 64, 64, 240 at 160
    RunFrames(1);
    DxDraw::DxSurfaceSprite32* background = window->GetBackground();
    EXPECT_EQ(background->m_Blt.flags, DxDraw::BLT_ALPHA | 2u);
    EXPECT_EQ(background->m_Blt.level, 160);
    // 0xC0A0FF AND 0x4040F0, opaque.
    EXPECT_EQ(test::PixelOf(*background, 400, 100), 0x004000F0u);
    const uint32_t shown = Shown(4, 404);
    EXPECT_NEAR(Red(shown), 0x40 * 160 / 256, 1);
    EXPECT_EQ(Green(shown), 0);
    EXPECT_NEAR(Blue(shown), 0xF0 * 160 / 256, 1);

    CONFIGDATA other = ConfigData;
    other.red = 255;
    other.green = 255;
    other.blue = 255;
    other.alpha = 255;
    ApplyMessageWindowColor(&other);
    RunFrames(1);
    EXPECT_EQ(test::PixelOf(*background, 400, 100), 0x00C0A0FFu);
    const uint32_t full = Shown(4, 404);
    EXPECT_NEAR(Red(full), 0xC0, 1);
    EXPECT_NEAR(Green(full), 0xA0, 1);
    EXPECT_NEAR(Blue(full), 0xFF, 1);
}

TEST_F(MessageWindowTest, AlphaZeroHidesTheBackgroundButNotTheText) {
    CONFIGDATA clear = ConfigData;
    clear.alpha = 0;
    ApplyMessageWindowColor(&clear);
    TextScript::DxMessView2* view = window->GetView();
    view->SetFont(32, 3, ConfigData.fontName);
    view->PrintText(0, 0xFFFFFF, 0, u"あ", nullptr, 0);
    RunFrames(1);
    EXPECT_EQ(Shown(4, 404), 0u);              // the window background is invisible
    EXPECT_EQ(test::Tone(Shown(8 + 10, 444 + 10)), 'W');  // the text is there
}

TEST_F(MessageWindowTest, NothingWithoutTheWindow) {
    GameMessageWindow = nullptr;
    ApplyMessageWindowColor(&ConfigData);
    GameMessageWindow = window;
    EXPECT_EQ(window->GetBackground()->m_Blt.level, 128);  // the engine's own opacity, unchanged
}

}  // namespace
}  // namespace nesu
