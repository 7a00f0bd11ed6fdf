/*
 * Feeds keys, buttons, pointer moves, characters and wheel steps to the headless platform and
 * checks what a poll leaves in the global InputState. An event is injected into platform_, then
 * either Tick and PollInput are called by hand or WaitFrame runs a whole frame. The order matters,
 * since the words describe the latest poll. Keys and buttons stay down until the test lets them
 * go, so later steps of a test build on earlier ones.
 */
#include "script/frame/input_state.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/input.h"
#include "tests/frame/frame_fixture.h"

namespace nesu {
namespace {

using test::FrameTest;

// Most bits have two keys, one of them often on the keypad. The rows with bit 0 are keys without a
// meaning: for them the same checks demand that the held, pushed, repeat and released words stay
// empty.
TEST_F(FrameTest, KeyMapGivesEachKeyItsBit) {
    struct Case {
        const char* key;
        uint8_t scan;
        uint32_t bit;
    } cases[] = {
        {"up", 0xC8, INPUT_UP},         {"keypad 8", 0x48, INPUT_UP},
        {"down", 0xD0, INPUT_DOWN},     {"keypad 2", 0x50, INPUT_DOWN},
        {"left", 0xCB, INPUT_LEFT},     {"keypad 4", 0x4B, INPUT_LEFT},
        {"right", 0xCD, INPUT_RIGHT},   {"keypad 6", 0x4D, INPUT_RIGHT},
        {"Return", 0x1C, INPUT_ENTER},  {"keypad Enter", 0x9C, INPUT_ENTER},
        {"Escape", 0x01, INPUT_ESCAPE}, {"keypad 0", 0x52, INPUT_ESCAPE},
        {"keypad 1", 0x4F, INPUT_PAD1}, {"keypad 3", 0x51, INPUT_PAD3},
        {"left Shift", 0x2A, INPUT_LSHIFT}, {"keypad 7", 0x47, INPUT_LSHIFT},
        {"right Shift", 0x36, INPUT_RSHIFT}, {"keypad 9", 0x49, INPUT_RSHIFT},
        {"left Ctrl", 0x1D, INPUT_LCTRL}, {"right Ctrl", 0x9D, INPUT_RCTRL},
        {"F12", 0x58, INPUT_QUIT},      {"A", 0x1E, 0},
        {"Space", 0x39, 0},             {"keypad 5", 0x4C, 0},
    };
    for (const Case& c : cases) {
        platform_.KeyDown(c.scan);
        platform_.Tick();
        PollInput(&InputState);
        EXPECT_EQ(InputState.held, c.bit) << c.key;
        EXPECT_EQ(InputState.pushed, c.bit) << c.key;
        EXPECT_EQ(InputState.repeat, c.bit) << c.key;
        // The key goes up and is polled before the next row, otherwise its bit would still be in
        // held and the exact comparison would fail.
        platform_.KeyUp(c.scan);
        platform_.Tick();
        PollInput(&InputState);
        EXPECT_EQ(InputState.held, 0u) << c.key;
        EXPECT_EQ(InputState.released, c.bit) << c.key;
    }
    // The mouse buttons, over the frame.
    platform_.MovePointer(10, 10);
    const uint32_t buttons[] = {INPUT_LBUTTON, INPUT_RBUTTON, INPUT_MBUTTON};
    for (int b = 0; b < 3; ++b) {
        platform_.Button(b, true);
        platform_.Tick();
        PollInput(&InputState);
        EXPECT_EQ(InputState.held, buttons[b]) << b;
        // This release is not polled on its own. The next poll sees it together with the next
        // press, and held must then show just the new button.
        platform_.Button(b, false);
    }
    // Two keys of one bit held together are one bit.
    platform_.KeyDown(0x1C);
    // Both scan codes map to INPUT_ENTER, so the word equals that one bit whether one or both are
    // down.
    platform_.KeyDown(0x9C);
    platform_.Tick();
    PollInput(&InputState);
    EXPECT_EQ(InputState.held, uint32_t{INPUT_ENTER});
}

TEST_F(FrameTest, OutsideTheFrameTheButtonsVanish) {
    platform_.MovePointer(200, 150);
    platform_.Button(0, true);
    platform_.Tick();
    PollInput(&InputState);
    EXPECT_EQ(InputState.held, uint32_t{INPUT_LBUTTON});
    EXPECT_EQ(InputState.mouseX, 200);
    EXPECT_EQ(InputState.mouseY, 150);

    platform_.MovePointer(900, 150);  // off the window
    platform_.KeyDown(0x2A);
    platform_.Tick();
    PollInput(&InputState);
    EXPECT_EQ(InputState.held, uint32_t{INPUT_LSHIFT}) << "keys stay, buttons go";
    EXPECT_EQ(InputState.mouseX, 200) << "the last position inside stays";
    EXPECT_EQ(InputState.mouseY, 150);

    // The left button had already dropped out of held at the previous poll, yet letting it go is
    // still reported in released. The right button pressed outside appears in neither pushed nor
    // repeat.
    platform_.Button(0, false);  // let go outside
    platform_.Button(1, true);
    platform_.Tick();
    PollInput(&InputState);
    EXPECT_EQ(InputState.released, uint32_t{INPUT_LBUTTON});
    EXPECT_EQ(InputState.pushed, 0u);
    EXPECT_EQ(InputState.repeat, 0u);

    // Back inside, at the frame's last pixel used here, the right button shows in held without a
    // new press, because it never went up.
    platform_.MovePointer(799, 599);
    platform_.Tick();
    PollInput(&InputState);
    EXPECT_EQ(InputState.held, uint32_t{INPUT_LSHIFT | INPUT_RBUTTON});
    EXPECT_EQ(InputState.mouseX, 799);
}

TEST_F(FrameTest, ACharacterRaisesInputCharForOnePoll) {
    platform_.Type(u"x");
    // WaitFrame does the polling here. The INPUT_CHAR bit lasts for this one poll, while the
    // character field keeps its value over the next.
    WaitFrame();
    EXPECT_EQ(InputState.held, uint32_t{INPUT_CHAR});
    EXPECT_EQ(InputState.character, u'x');
    EXPECT_EQ(InputState.characterData, 1u);
    EXPECT_EQ(InputState.pushed, 0u) << "held word only";
    WaitFrame();
    EXPECT_EQ(InputState.held, 0u);
    EXPECT_EQ(InputState.character, u'x') << "the character itself stays";
}

TEST_F(FrameTest, TheWheelOfThePoll) {
    platform_.MovePointer(10, 10);
    platform_.Wheel(-1);
    WaitFrame();
    // One notch down arrives as minus one kWheelStep. The next frame brings no new notch and reads
    // 0, so the field is not a running total.
    EXPECT_EQ(InputState.wheel, -platform::kWheelStep);
    WaitFrame();
    EXPECT_EQ(InputState.wheel, 0);
}

}  // namespace
}  // namespace nesu
