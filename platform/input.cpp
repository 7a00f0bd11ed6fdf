#include "platform/input.h"

#include "platform/menu.h"

namespace nesu::platform {

// Returns 0 for a code without a counterpart, which KeyDown ignores. Beyond the direct range the
// numbers differ, so keypad Enter, 96, becomes 0x9C.
uint8_t ScanCodeFromEvdev(uint32_t code) {
    // Codes 1 to 88 (Escape .. F12) are the classic scan codes themselves.
    if (code >= 1 && code <= 88) return static_cast<uint8_t>(code);
    switch (code) {
        case 85: return 0x94;   // zenkaku/hankaku
        case 89: return 0x73;   // ro (JIS)
        case 92: return 0x79;   // henkan
        case 93: return 0x70;   // katakana/hiragana
        case 94: return 0x7B;   // muhenkan
        case 96: return 0x9C;   // keypad Enter
        case 97: return 0x9D;   // right Ctrl
        case 98: return 0xB5;   // keypad /
        case 99: return 0xB7;   // SysRq / Print
        case 100: return 0xB8;  // right Alt
        case 102: return 0xC7;  // Home
        case 103: return 0xC8;  // up
        case 104: return 0xC9;  // Page Up
        case 105: return 0xCB;  // left
        case 106: return 0xCD;  // right
        case 107: return 0xCF;  // End
        case 108: return 0xD0;  // down
        case 109: return 0xD1;  // Page Down
        case 110: return 0xD2;  // Insert
        case 111: return 0xD3;  // Delete
        case 113: return 0xA0;  // mute
        case 114: return 0xAE;  // volume down
        case 115: return 0xB0;  // volume up
        case 116: return 0xDE;  // power
        case 117: return 0x8D;  // keypad =
        case 119: return 0xC5;  // Pause
        case 121: return 0xB3;  // keypad ,
        case 124: return 0x7D;  // yen
        case 125: return 0xDB;  // left Windows
        case 126: return 0xDC;  // right Windows
        case 127: return 0xDD;  // menu
        case 142: return 0xDF;  // sleep
        default: return 0;
    }
}

template <size_t N>
void InputDevices::Inputs<N>::Press(size_t i) {
    if (down[i]) return;
    down.set(i);
    pressed.set(i);
}

template <size_t N>
void InputDevices::Inputs<N>::Clear() {
    down.reset();
    pressed.reset();
}

template <size_t N>
std::bitset<N> InputDevices::Inputs<N>::Read(std::bitset<N>& taps) {
    // Shown held last time: a tap comes up now whatever happened since; an
    // input held then stays held while it is down. Not shown held: down
    // now, or pressed since (a tap).
    const std::bitset<N> held = (reported & ~tapShown & down) | (~reported & (down | pressed));
    taps = ~reported & ~down & pressed;
    // A press shown is taken; one behind a tap's or a hold's release waits
    // for the next read.
    pressed &= ~held;
    reported = held;
    tapShown = taps;
    return held;
}

template <size_t N>
void InputDevices::Inputs<N>::ReadNothing() {
    reported.reset();
    tapShown.reset();
}

bool InputDevices::ReadKeyboard(KeyboardState& keys, KeyboardState* taps) {
    KeyboardState tapped;
    if (!focused_) {
        keys_.ReadNothing();
        keys.reset();
        if (taps) taps->reset();
        return false;
    }
    keys = keys_.Read(tapped);
    if (taps) *taps = tapped;
    return true;
}

bool InputDevices::ReadMouse(MouseReading& out) {
    if (!focused_) {
        buttons_.ReadNothing();
        out.left = out.right = out.middle = false;
        out.taps.reset();
        return false;
    }
    const std::bitset<3> held = buttons_.Read(out.taps);
    out.left = held[0];
    out.right = held[1];
    out.middle = held[2];
    out.dx = dx_;
    out.dy = dy_;
    out.wheel = wheel_;
    dx_ = dy_ = wheel_ = 0;
    return true;
}

uint8_t InputDevices::Modifiers() const {
    uint8_t m = 0;
    if (IsDown(scan::kLeftShift) || IsDown(scan::kRightShift)) m |= kModShift;
    if (IsDown(scan::kLeftCtrl) || IsDown(scan::kRightCtrl)) m |= kModCtrl;
    if (IsDown(scan::kLeftAlt) || IsDown(scan::kRightAlt)) m |= kModAlt;
    return m;
}

void InputDevices::KeyDown(uint8_t scan_code) {
    if (focused_ && scan_code != 0 && !withheld_[scan_code]) keys_.Press(scan_code);
}

void InputDevices::KeyUp(uint8_t scan_code) {
    keys_.Release(scan_code);
    withheld_.reset(scan_code);
}

int InputDevices::PressKey(uint8_t scan_code, const std::vector<Accelerator>& accelerators) {
    if (!focused_ || scan_code == 0 || IsDown(scan_code) || withheld_[scan_code]) return 0;
    const int command = FindAccelerator(accelerators, scan_code, Modifiers());
    if (command != 0 && (scan_code == scan::kReturn || scan_code == scan::kKeypadEnter)) {
        withheld_.set(scan_code);
    } else {
        keys_.Press(scan_code);
    }
    return command;
}

void InputDevices::Button(int button, bool down) {
    if (button < 0 || button > 2) return;
    if (!down) {
        buttons_.Release(static_cast<size_t>(button));
    } else if (focused_) {
        buttons_.Press(static_cast<size_t>(button));
    }
}

void InputDevices::PointerAt(int x, int y, bool over_frame, int dx, int dy) {
    pointer_.inside = over_frame;
    // Outside the frame the last inside position is kept, while relative motion below still
    // counts.
    if (over_frame) {
        pointer_.x = x;
        pointer_.y = y;
    }
    if (focused_) {
        dx_ += dx;
        dy_ += dy;
    }
}

void InputDevices::PointerLeft() { pointer_.inside = false; }

void InputDevices::Wheel(int32_t amount) {
    if (focused_) wheel_ += amount;
}

void InputDevices::SetFocus(bool focused) {
    // Releases may go unseen while another window has focus, so everything held is dropped now and
    // does not reappear when focus returns.
    if (!focused) ClearAll();
    focused_ = focused;
}

void InputDevices::ClearAll() {
    keys_.Clear();
    buttons_.Clear();
    // The release of a withheld key may go to another window now.
    withheld_.reset();
    dx_ = dy_ = wheel_ = 0;
}

}  // namespace nesu::platform
