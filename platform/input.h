// Keyboard and mouse, read by polling.
//
// Keys are numbered by scan code in the classic PC numbering (0x01 Escape,
// 0x1C Return, 0x1E A, ...), with the extended keys above 0x80 (0x9C keypad
// Enter, 0x9D right Ctrl, 0xB8 right Alt, 0xC8 up, 0xCB left, 0xCD right,
// 0xD0 down, ...). Keypad keys always count as keypad keys, whatever
// NumLock says. The toolkit's key events reach this state through the
// hardware keycode (ScanCodeFromEvdev), never through the keyboard layout.
//
// The frame loop reads the state once per frame: the keys held now, the
// three mouse buttons, and the pointer motion and wheel steps gathered
// since the previous read. A press that comes and goes between two reads
// (a quick tap, a synthetic click) is not lost: the next read shows the
// input held, as a tap, and the read after it shows it up again; a further
// press that arrives meanwhile waits for the read after that. Inputs held
// across reads read as held, whatever went up and down in between. The
// pointer position is in frame coordinates
// while it is over the frame; once it leaves, the position reads "outside"
// and keeps the last inside point. While the main window has no focus every
// key and button reads as up and the reads fail (as a device taken away
// would); the state is also cleared whenever a modal dialog, a message box
// or a menu opens, so nothing stays held across them (a tap not yet read
// is dropped with the rest).
//
// Accelerators are looked up when a key goes down (PressKey). A Return or
// keypad-Enter press that an accelerator takes is held back from the state
// until the key comes up, so that the command (Alt+Enter) is not also an
// Enter press; other keys reach the state as well as their command.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/menu.h"

namespace nesu::platform {

namespace scan {
inline constexpr uint8_t kEscape = 0x01;
inline constexpr uint8_t kReturn = 0x1C;
inline constexpr uint8_t kLeftCtrl = 0x1D;
inline constexpr uint8_t kA = 0x1E;
inline constexpr uint8_t kLeftShift = 0x2A;
inline constexpr uint8_t kZ = 0x2C;
inline constexpr uint8_t kRightShift = 0x36;
inline constexpr uint8_t kLeftAlt = 0x38;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kF1 = 0x3B;
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kKeypad7 = 0x47;
inline constexpr uint8_t kKeypad8 = 0x48;
inline constexpr uint8_t kKeypad0 = 0x52;
inline constexpr uint8_t kF11 = 0x57;
inline constexpr uint8_t kF12 = 0x58;
inline constexpr uint8_t kKeypadEnter = 0x9C;
inline constexpr uint8_t kRightCtrl = 0x9D;
inline constexpr uint8_t kRightAlt = 0xB8;
inline constexpr uint8_t kHome = 0xC7;
inline constexpr uint8_t kUp = 0xC8;
inline constexpr uint8_t kLeft = 0xCB;
inline constexpr uint8_t kRight = 0xCD;
inline constexpr uint8_t kDown = 0xD0;
inline constexpr uint8_t kDelete = 0xD3;
}  // namespace scan

// The scan code of a Linux input (evdev) key code; 0 for keys without one.
// X11 and Wayland hardware keycodes are evdev codes + 8.
uint8_t ScanCodeFromEvdev(uint32_t evdev_code);

// One step of the wheel, as the mouse reports it.
inline constexpr int kWheelStep = 120;

using KeyboardState = std::bitset<256>;

struct MouseReading {
    bool left = false;
    bool right = false;
    bool middle = false;
    // Button b (0 left, 1 right, 2 middle) reads as held only for a press
    // that came and went since the last read.
    std::bitset<3> taps;
    int32_t dx = 0;     // window pixels since the last read
    int32_t dy = 0;
    int32_t wheel = 0;  // kWheelStep per step, forward (away from the user) positive
};

struct PointerPosition {
    bool inside = false;  // over the frame now
    int x = 0;            // the last position over the frame
    int y = 0;
};

// The input state of the main window. The backends feed it from the
// toolkit's events (or from the script); the frame loop reads it. Main
// thread only.
class InputDevices {
public:
    // --- reading (the frame loop) ---

    // The keys held now, and those pressed and released since the last
    // read (which this read shows held once; in `taps` too when given).
    // False (and no key) while the window has no focus.
    bool ReadKeyboard(KeyboardState& keys, KeyboardState* taps = nullptr);
    // Buttons held now (taps as for the keys) and the motion and wheel
    // since the last read, which this read takes away. False (buttons up,
    // nothing taken) while the window has no focus.
    bool ReadMouse(MouseReading& out);
    PointerPosition Pointer() const { return pointer_; }
    // Whether the key is held now (whatever the focus and the reads).
    bool IsDown(uint8_t scan_code) const { return keys_.down[scan_code]; }
    // The Modifier bits (menu.h) of the Shift, Ctrl and Alt keys held.
    uint8_t Modifiers() const;
    bool focused() const { return focused_; }

    // --- feeding (the backends) ---

    void KeyDown(uint8_t scan_code);
    void KeyUp(uint8_t scan_code);
    // A key goes down in the window: the command an accelerator of the
    // table gives for it with the modifiers held now, or 0. A key already
    // down (the toolkit's auto-repeat) gives none. See the file comment for
    // the Return and keypad-Enter press that an accelerator takes.
    int PressKey(uint8_t scan_code, const std::vector<Accelerator>& accelerators);
    // Button 0 left, 1 right, 2 middle.
    void Button(int button, bool down);
    // The pointer at a frame position; `over_frame` says whether that is on
    // the frame (not on a border of full screen, not outside the window).
    // `dx`, `dy` is the motion in window pixels.
    void PointerAt(int x, int y, bool over_frame, int dx, int dy);
    void PointerLeft();
    void Wheel(int32_t amount);
    // Focus lost: every key and button up, and events are ignored until the
    // focus comes back.
    void SetFocus(bool focused);
    // Every key and button up, taps not yet read and gathered motion and
    // wheel dropped (a modal dialog, message box or menu opened).
    void ClearAll();

private:
    // Inputs that are held, and the taps between two reads.
    template <size_t N>
    struct Inputs {
        std::bitset<N> down;        // held now
        std::bitset<N> pressed;     // went down since it was last read held
        std::bitset<N> reported;    // what the last read showed held
        std::bitset<N> tapShown;    // of those, the ones that were taps
        void Press(size_t i);
        void Release(size_t i) { down.reset(i); }
        void Clear();
        // The inputs to show held at this read; `taps` gets the taps among
        // them.
        std::bitset<N> Read(std::bitset<N>& taps);
        void ReadNothing();
    };

    Inputs<256> keys_;
    Inputs<3> buttons_;
    KeyboardState withheld_;  // keys an accelerator took, until they come up
    int32_t dx_ = 0;
    int32_t dy_ = 0;
    int32_t wheel_ = 0;
    PointerPosition pointer_;
    bool focused_ = true;
};

}  // namespace nesu::platform
