#include "platform/input.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"

namespace nesu::platform {
namespace {

KeyboardState Keys(InputDevices& in) {
    KeyboardState k;
    in.ReadKeyboard(k);
    return k;
}

TEST(Input, KeysAreHeldFromPressToRelease) {
    HeadlessPlatform p;
    p.KeyDown(scan::kReturn);
    p.KeyDown(scan::kUp);
    EXPECT_TRUE(Keys(p.input())[scan::kReturn]);
    EXPECT_TRUE(Keys(p.input())[scan::kUp]);  // reading does not take it away
    p.KeyUp(scan::kReturn);
    EXPECT_FALSE(Keys(p.input())[scan::kReturn]);
    EXPECT_TRUE(Keys(p.input())[scan::kUp]);
    EXPECT_EQ(Keys(p.input()).count(), 1u);
}

TEST(Input, MouseButtonsMotionAndWheelSinceTheLastRead) {
    HeadlessPlatform p;
    p.MovePointer(100, 100);
    p.MovePointer(110, 95);
    p.Button(0, true);
    p.Button(2, true);
    p.Wheel(2);
    p.Wheel(-1);
    MouseReading m;
    ASSERT_TRUE(p.input().ReadMouse(m));
    EXPECT_TRUE(m.left);
    EXPECT_FALSE(m.right);
    EXPECT_TRUE(m.middle);
    EXPECT_EQ(m.dx, 10);
    EXPECT_EQ(m.dy, -5);
    EXPECT_EQ(m.wheel, kWheelStep);
    ASSERT_TRUE(p.input().ReadMouse(m));
    EXPECT_EQ(m.dx, 0);  // taken by the first read
    EXPECT_EQ(m.wheel, 0);
    EXPECT_TRUE(m.left);  // still held
}

TEST(Input, LeavingTheWindowKeepsTheLastInsidePoint) {
    HeadlessPlatform p;
    p.MovePointer(799, 599);
    EXPECT_TRUE(p.input().Pointer().inside);
    p.MovePointer(800, 300);  // off the frame: in a window, off the window
    PointerPosition at = p.input().Pointer();
    EXPECT_FALSE(at.inside);
    EXPECT_EQ(at.x, 799);
    EXPECT_EQ(at.y, 599);
    p.MovePointer(5, 6);
    EXPECT_TRUE(p.input().Pointer().inside);
    p.LeavePointer();
    EXPECT_FALSE(p.input().Pointer().inside);
    EXPECT_EQ(p.input().Pointer().x, 5);
}

TEST(Input, EverythingIsUpWithoutFocusAndAfterAModalBox) {
    HeadlessPlatform p;
    p.KeyDown(scan::kLeftShift);
    p.Button(1, true);
    p.SetActive(false);
    KeyboardState k;
    MouseReading m;
    EXPECT_FALSE(p.input().ReadKeyboard(k));
    EXPECT_FALSE(p.input().ReadMouse(m));
    EXPECT_EQ(k.count(), 0u);
    EXPECT_FALSE(m.right);
    p.KeyDown(scan::kA);  // the window does not get keys now
    p.SetActive(true);
    EXPECT_EQ(Keys(p.input()).count(), 0u);  // held keys came up with the focus loss

    p.KeyDown(scan::kRightCtrl);
    p.Button(0, true);
    p.dialogs().MessageBox(Owner::kMainWindow, {u"text", u"caption"});
    EXPECT_EQ(Keys(p.input()).count(), 0u);
    ASSERT_TRUE(p.input().ReadMouse(m));
    EXPECT_FALSE(m.left);
}

TEST(Input, HardwareKeycodesGiveScanCodesWhateverTheLayout) {
    struct Row {
        uint32_t evdev;
        uint8_t scan;
    } rows[] = {
        {1, 0x01},    // Escape
        {28, 0x1C},   // Return
        {30, 0x1E},   // A
        {42, 0x2A},   // left Shift
        {54, 0x36},   // right Shift
        {71, 0x47},   // keypad 7, NumLock or not
        {72, 0x48},   // keypad 8
        {82, 0x52},   // keypad 0
        {88, 0x58},   // F12
        {96, 0x9C},   // keypad Enter
        {97, 0x9D},   // right Ctrl
        {100, 0xB8},  // right Alt
        {103, 0xC8},  // up
        {105, 0xCB},  // left
        {106, 0xCD},  // right
        {108, 0xD0},  // down
        {111, 0xD3},  // Delete
        {0, 0},       {200, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(ScanCodeFromEvdev(r.evdev), r.scan) << r.evdev;
}

}  // namespace
}  // namespace nesu::platform
