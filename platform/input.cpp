/*
 * Keeps the current state of keyboard, mouse and pointer between the events that report changes
 * and the code that polls. Event methods update the state; ReadKeyboard copies it, while ReadMouse
 * also uses up the accumulated motion. Focus gates both sides: without it presses and motion are
 * ignored and reads return false. ScanCodeFromEvdev stands apart and translates Linux key codes
 * into the scan codes used as key indexes.
 */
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

bool InputDevices::ReadKeyboard(KeyboardState& keys) const {
    if (!focused_) {
        // Cleared so that a caller ignoring the return value sees no keys held.
        keys.reset();
        return false;
    }
    keys = keys_;
    return true;
}

bool InputDevices::ReadMouse(MouseReading& out) {
    if (!focused_) {
        // Without focus the buttons read as released, but dx, dy and wheel in `out` are left
        // untouched.
        out.left = out.right = out.middle = false;
        return false;
    }
    out.left = buttons_[0];
    out.right = buttons_[1];
    out.middle = buttons_[2];
    out.dx = dx_;
    out.dy = dy_;
    out.wheel = wheel_;
    // Motion is handed out once: two events of dx 3 and 4 read as 7, and the next read gives 0. A
    // second reader would therefore miss it.
    dx_ = dy_ = wheel_ = 0;
    return true;
}

uint8_t InputDevices::Modifiers() const {
    uint8_t m = 0;
    if (keys_[scan::kLeftShift] || keys_[scan::kRightShift]) m |= kModShift;
    if (keys_[scan::kLeftCtrl] || keys_[scan::kRightCtrl]) m |= kModCtrl;
    if (keys_[scan::kLeftAlt] || keys_[scan::kRightAlt]) m |= kModAlt;
    return m;
}

void InputDevices::KeyDown(uint8_t scan_code) {
    if (focused_ && scan_code != 0) keys_.set(scan_code);
}

// Needs no focus check, since releasing a key that is already up changes nothing.
void InputDevices::KeyUp(uint8_t scan_code) { keys_.reset(scan_code); }

void InputDevices::Button(int button, bool down) {
    if (button < 0 || button > 2) return;
    // Presses need focus, but releases always pass, so a button cannot stay stuck down.
    if (down && !focused_) return;
    buttons_[button] = down;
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

// Leaves pointer_ alone, because the pointer's position does not depend on focus.
void InputDevices::ClearAll() {
    keys_.reset();
    buttons_[0] = buttons_[1] = buttons_[2] = false;
    dx_ = dy_ = wheel_ = 0;
}

}  // namespace nesu::platform
