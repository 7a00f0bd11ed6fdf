/*
 * Drives the input calls against a headless platform and checks what they answer for keys, mouse
 * buttons, pointer movement and start-up errors. The tests put changes into the platform and then
 * poll; queries answer from the latest poll, so a change shows only after the next Input_Update.
 * Repeat pulses follow the platform clock rather than the number of polls, which is why some tests
 * poll without a tick. The InputSetup tests do without the fixture, since one needs its own repeat
 * tick and the other no current platform.
 */
#include "dxdraw/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/debug.h"
#include "platform/headless/headless_platform.h"
#include "platform/input.h"
#include "platform/platform.h"

namespace nesu {
namespace {

using platform::HeadlessPlatform;
namespace scan = platform::scan;

class InputTest : public ::testing::Test {
protected:
    // A failed start here is fatal: gtest then skips the test body but still runs TearDown.
    void SetUp() override { ASSERT_EQ(Input_Init(&desc_), 1); }
    void TearDown() override { Input_Reset(); }
    // One frame: the clock moves on by a frame period, then the poll.
    void Frame() {
        // The tick has to come before the poll, because a poll that finds the clock unmoved runs
        // no repeat step.
        p_.Tick();
        Input_Update();
    }
    HeadlessPlatform p_;
    // Declared after p_, whose address it takes, and so destroyed before it. TearDown runs ahead
    // of both, so input is reset while the platform is still current.
    platform::ScopedCurrentPlatform current_{&p_};
    INPUTDESC desc_;
};

TEST_F(InputTest, PressHoldAndRelease) {
    p_.KeyDown(scan::kReturn);
    p_.Button(0, true);
    struct Poll {
        bool down, pressed, released;
    } polls[] = {{true, true, false}, {true, false, false}, {true, false, false}};
    for (const Poll& want : polls) {
        Frame();
        // The scan code is widened to int so that both entries of the list have one type.
        for (int k : {int{scan::kReturn}, kInputMouseLeft}) {
            EXPECT_EQ(Input_IsKeyDown(k), want.down) << k;
            EXPECT_EQ(Input_IsKeyPressed(k), want.pressed) << k;
            EXPECT_EQ(Input_IsKeyReleased(k), want.released) << k;
        }
    }
    p_.KeyUp(scan::kReturn);
    p_.Button(0, false);
    Frame();
    EXPECT_FALSE(Input_IsKeyDown(scan::kReturn));
    EXPECT_TRUE(Input_IsKeyReleased(scan::kReturn));
    EXPECT_TRUE(Input_IsKeyReleased(kInputMouseLeft));
    Frame();
    EXPECT_FALSE(Input_IsKeyReleased(scan::kReturn));
}

// The first pulse comes with the press, the second 16 steps later, and from then on one comes
// every 4 steps: 1, 1 + 16 = 17, then 21, 25 and 29.
TEST_F(InputTest, HeldKeyRepeatsAtFrames1_17_21_25) {
    p_.KeyDown(scan::kUp);
    std::vector<int> pulses;
    for (int frame = 1; frame <= 30; ++frame) {
        Frame();
        if (Input_IsKeyRepeat(scan::kUp)) pulses.push_back(frame);
    }
    EXPECT_EQ(pulses, (std::vector<int>{1, 17, 21, 25, 29}));
    p_.KeyUp(scan::kUp);
    Frame();
    EXPECT_FALSE(Input_IsKeyRepeat(scan::kUp));
    p_.KeyDown(scan::kUp);  // a new press starts the rhythm again
    Frame();
    EXPECT_TRUE(Input_IsKeyRepeat(scan::kUp));
}

TEST_F(InputTest, PollsBetweenTicksHaveNoPulses) {
    p_.KeyDown(scan::kDown);
    Frame();
    EXPECT_TRUE(Input_IsKeyRepeat(scan::kDown));
    Input_Update();  // a second poll within the same tick
    EXPECT_FALSE(Input_IsKeyRepeat(scan::kDown));
    EXPECT_TRUE(Input_IsKeyDown(scan::kDown));
    // The steps count ticks, not polls: 15 more ticks, each polled twice,
    // and the 17th step pulses.
    for (int i = 0; i < 15; ++i) {
        Frame();
        Input_Update();
    }
    Frame();
    EXPECT_TRUE(Input_IsKeyRepeat(scan::kDown));
}

TEST_F(InputTest, APressAndReleaseBetweenTwoPollsIsAPressOfOnePoll) {
    struct Tap {
        int index;
        bool step;  // the poll that sees it runs a repeat step
    } taps[] = {{scan::kEscape, true}, {scan::kUp, false}, {kInputMouseLeft, true}, {kInputMouseRight, false}};
    for (const Tap& t : taps) {
        SCOPED_TRACE(t.index);
        Frame();
        // Indices below 256 are scan codes; a mouse index becomes a button number by subtracting
        // kInputMouseLeft.
        if (t.index < 256) {
            p_.KeyDown(static_cast<uint8_t>(t.index));
            p_.KeyUp(static_cast<uint8_t>(t.index));
        } else {
            p_.Button(t.index - kInputMouseLeft, true);
            p_.Button(t.index - kInputMouseLeft, false);
        }
        // Both ways must give the same answers: a tap already over by the time of the poll still
        // counts as down for that one poll, and its release is reported by the next.
        if (t.step) Frame();
        else Input_Update();  // within the tick of the last step
        EXPECT_TRUE(Input_IsKeyDown(t.index));
        EXPECT_TRUE(Input_IsKeyPressed(t.index));
        EXPECT_TRUE(Input_IsKeyRepeat(t.index)) << "its first pulse, step or not";
        EXPECT_FALSE(Input_IsKeyReleased(t.index));
        Frame();
        EXPECT_FALSE(Input_IsKeyDown(t.index));
        EXPECT_FALSE(Input_IsKeyPressed(t.index));
        EXPECT_FALSE(Input_IsKeyRepeat(t.index));
        EXPECT_TRUE(Input_IsKeyReleased(t.index));
        Frame();
        EXPECT_FALSE(Input_IsKeyReleased(t.index));
    }
    // A key held across polls pulses at the steps only, as before.
    p_.KeyDown(scan::kDown);
    // No tick has passed since the last Frame, so the press is seen at once but its first pulse
    // waits for the next step.
    Input_Update();
    EXPECT_TRUE(Input_IsKeyPressed(scan::kDown));
    EXPECT_FALSE(Input_IsKeyRepeat(scan::kDown));
    Frame();
    EXPECT_TRUE(Input_IsKeyRepeat(scan::kDown));
}

TEST_F(InputTest, IndicesOutsideTheInputsAreAlwaysUp) {
    for (int k = 0; k < 256; ++k) p_.KeyDown(static_cast<uint8_t>(k));
    for (int b = 0; b < 3; ++b) p_.Button(b, true);
    Frame();
    EXPECT_TRUE(Input_IsKeyDown(1));
    EXPECT_TRUE(Input_IsKeyDown(kInputMouseMiddle));
    // With every key and button held, an index that strayed into a neighbouring state would show
    // up as down. The values cover the first index past the buttons, a negative one and a large
    // one.
    for (int k : {259, 260, 263, 264, -1, 1000}) {
        EXPECT_FALSE(Input_IsKeyDown(k)) << k;
        EXPECT_FALSE(Input_IsKeyPressed(k)) << k;
        EXPECT_FALSE(Input_IsKeyReleased(k)) << k;
        EXPECT_FALSE(Input_IsKeyRepeat(k)) << k;
    }
}

TEST_F(InputTest, FocusLossLetsEverythingGoAndKeepsTheLastMovement) {
    p_.MovePointer(100, 100);
    p_.MovePointer(130, 90);
    p_.Wheel(2);
    p_.KeyDown(scan::kLeftShift);
    Frame();
    int32_t x = 0, y = 0, z = 0;
    Input_GetMouseState(&x, &y, &z);
    // Only the way between the two pointer positions counts: 130 - 100 = 30 and 90 - 100 = -10.
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, -10);
    EXPECT_EQ(z, 2 * platform::kWheelStep);

    p_.SetActive(false);
    Frame();
    EXPECT_FALSE(Input_IsKeyDown(scan::kLeftShift));
    EXPECT_TRUE(Input_IsKeyReleased(scan::kLeftShift));
    Input_GetMouseState(&x, &y, &z);
    EXPECT_EQ(x, 30) << "a failed read keeps the last movement";
    EXPECT_EQ(z, 2 * platform::kWheelStep);
    p_.KeyDown(scan::kLeftShift);  // ignored in the background
    Frame();
    EXPECT_FALSE(Input_IsKeyDown(scan::kLeftShift));

    p_.SetActive(true);
    Input_Reacquire();
    // The press made in the background was dropped, so the key has to go down again after focus
    // returns to count as pressed.
    p_.KeyDown(scan::kLeftShift);
    Frame();
    EXPECT_TRUE(Input_IsKeyPressed(scan::kLeftShift));
    Input_GetMouseState(&x, &y, &z);
    EXPECT_EQ(x, 0) << "a successful read reports no movement";
}

TEST(InputSetup, ALongerTickSpacesTheSteps) {
    HeadlessPlatform p;
    platform::ScopedCurrentPlatform current(&p);
    INPUTDESC desc;
    desc.repeatTick = 0.05f;  // three frame periods
    ASSERT_EQ(Input_Init(&desc), 1);
    p.KeyDown(scan::kRight);
    std::vector<int> pulses;
    for (int frame = 1; frame <= 60; ++frame) {
        p.Tick();
        Input_Update();
        if (Input_IsKeyRepeat(scan::kRight)) pulses.push_back(frame);
    }
    // A step now runs on every third frame, so step 1 falls on frame 3 and step 17 on frame 17 * 3
    // = 51. Step 21 would be frame 63, past the end of the loop.
    EXPECT_EQ(pulses, (std::vector<int>{3, 51}));
    Input_Reset();
}

TEST(InputSetup, ErrorTexts) {
    struct Case {
        uint32_t code;
        std::u16string text;
    } cases[] = {
        {0x8007000E, u"メモリ不足です。"},
        {0x80070057, u"パラメータが不正です。"},
        {0x8007047E, u"DirectInput のバージョンが古い可能性があります。"},
        {0x80070481, u"DirectInput はベータバージョンです。"},
        {0x80004005, u"エラーコード：80004005"},
    };
    // The last case has no message of its own and falls back to the code in hexadecimal.
    for (const Case& c : cases) EXPECT_EQ(InputErrorText(c.code), c.text) << c.code;

    // With no current platform Input_Init fails, returns 0 and writes its name, the error text and
    // a newline to the debug output.
    platform::ScopedCurrentPlatform none(nullptr);
    DebugCapture debug;
    INPUTDESC desc;
    EXPECT_EQ(Input_Init(&desc), 0);
    EXPECT_EQ(debug.text(), u"DirectInput Initialize: エラーコード：80004005\n");
    Input_Update();  // no devices: nothing is held
    EXPECT_FALSE(Input_IsKeyDown(1));
}

}  // namespace
}  // namespace nesu
