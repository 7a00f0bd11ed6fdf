#include "platform/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// What the reads show of one key and one button while they go down and
// up between them: `events` holds 'd' (down), 'u' (up), 'c' (everything
// cleared, as a dialog does), 'f' (the focus lost and back) and '|' (a read);
// `reads` holds what each read shows: 'H' held, 'T' held as a tap, '-' up.
TEST(Input, APressBetweenTwoReadsIsShownOnceAndUpAtTheNext) {
    struct Case {
        const char* events;
        const char* reads;
    } cases[] = {
        {"du||", "T-"},          // a tap, then up
        {"dudu||", "T-"},        // two in one gap are one
        {"d|u|", "H-"},          // held across reads: as before
        {"d|ud|", "HH"},         // up and down again while held: still held
        {"d|udu|||", "H-T-"},    // a tap behind a hold's release waits a read
        {"du|d||", "T-H"},       // a tap comes up even when pressed again
        {"du|du|||", "T-T-"},    // and a tap behind it waits a read
        {"duc||", "--"},         // a cleared tap is gone
        {"duf||", "--"},         // so is one when the focus goes
    };
    for (const Case& c : cases) {
        HeadlessPlatform p;
        std::string keys, buttons;
        for (const char* e = c.events; *e; ++e) {
            switch (*e) {
                case 'd': p.KeyDown(scan::kReturn); p.Button(0, true); break;
                case 'u': p.KeyUp(scan::kReturn); p.Button(0, false); break;
                case 'c': p.input().ClearAll(); break;
                case 'f': p.SetActive(false); p.SetActive(true); break;
                case '|': {
                    KeyboardState k, taps;
                    MouseReading m;
                    p.input().ReadKeyboard(k, &taps);
                    p.input().ReadMouse(m);
                    keys += taps[scan::kReturn] ? 'T' : k[scan::kReturn] ? 'H' : '-';
                    buttons += m.taps[0] ? 'T' : m.left ? 'H' : '-';
                    EXPECT_FALSE(taps[scan::kReturn] && !k[scan::kReturn]) << "a tap is held";
                    EXPECT_FALSE(m.taps[0] && !m.left) << "a tap is held";
                    break;
                }
                default: break;
            }
        }
        EXPECT_EQ(keys, c.reads) << c.events;
        EXPECT_EQ(buttons, c.reads) << c.events;
    }
}

// Alt+Enter gives its command and leaves the input state alone until the
// key is up; other keys and other modifiers reach the state as ever.
TEST(Input, AnEnterPressThatAnAcceleratorTakesStaysOutOfTheState) {
    struct Case {
        std::vector<uint8_t> modifiers;
        uint8_t key;
        int command;      // what the press gives
        bool held;        // whether the state shows the key
    } cases[] = {
        {{scan::kLeftAlt}, scan::kReturn, 40001, false},
        {{scan::kRightAlt}, scan::kKeypadEnter, 40001, false},
        {{}, scan::kReturn, 0, true},
        {{scan::kLeftCtrl}, scan::kReturn, 0, true},
        {{scan::kLeftAlt, scan::kLeftShift}, scan::kReturn, 0, true},
        {{scan::kLeftCtrl}, scan::kZ, 40012, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.key});
        HeadlessPlatform p;
        p.window().Create({});
        p.window().SetAccelerators({{scan::kReturn, kModAlt, 40001}, {scan::kZ, kModCtrl, 40012}});
        Event e;
        while (p.window().PollEvent(e)) {
        }
        auto commands = [&] {
            std::vector<int> ids;
            while (p.window().PollEvent(e))
                if (e.type == EventType::kCommand) ids.push_back(e.command);
            return ids;
        };
        for (uint8_t m : c.modifiers) p.KeyDown(m);
        p.KeyDown(c.key);
        EXPECT_EQ(commands(), c.command ? std::vector<int>{c.command} : std::vector<int>{});
        EXPECT_EQ(Keys(p.input())[c.key], c.held);
        // The modifiers let go first, and the toolkit's auto-repeat: the
        // key stays as it was, and no second command comes.
        for (uint8_t m : c.modifiers) p.KeyUp(m);
        p.KeyDown(c.key);
        EXPECT_TRUE(commands().empty());
        EXPECT_EQ(Keys(p.input())[c.key], c.held);
        p.KeyUp(c.key);
        EXPECT_FALSE(Keys(p.input())[c.key]);
        // Once up, the key is an ordinary key again.
        p.KeyDown(c.key);
        EXPECT_TRUE(Keys(p.input())[c.key]);
        EXPECT_TRUE(commands().empty());
    }
    // A focus loss lets go of a key held back (its release may never come).
    HeadlessPlatform p;
    p.window().Create({});
    p.window().SetAccelerators({{scan::kReturn, kModAlt, 40001}});
    p.KeyDown(scan::kLeftAlt);
    p.KeyDown(scan::kReturn);
    p.SetActive(false);
    p.SetActive(true);
    p.KeyDown(scan::kReturn);
    EXPECT_TRUE(Keys(p.input())[scan::kReturn]);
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
