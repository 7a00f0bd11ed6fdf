// The input record of the game layer, rewritten at every frame.
//
// PollInput maps the devices' inputs onto the game's input bits through a
// fixed key map (several keys may give one bit: the keypad doubles the
// cursor keys, Return, Escape and the Shift keys) and fills four bit words:
// held, pushed since the previous poll, released since the previous poll
// and the auto-repeat pulses. The pointer position is kept while the
// pointer is over the 800 x 600 frame; outside it the mouse buttons vanish
// from held, pushed and repeat (released still reports a button let go
// outside). A character message raises INPUT_CHAR in held for one poll.
#pragma once

#include <cstdint>

namespace nesu {

enum InputBit : uint32_t {
    INPUT_UP = 0x1,
    INPUT_DOWN = 0x2,
    INPUT_LEFT = 0x4,
    INPUT_RIGHT = 0x8,
    INPUT_ENTER = 0x10,
    INPUT_ESCAPE = 0x20,
    INPUT_PAD1 = 0x40,
    INPUT_PAD3 = 0x80,
    INPUT_LBUTTON = 0x1000,
    INPUT_RBUTTON = 0x2000,
    INPUT_MBUTTON = 0x4000,
    INPUT_LSHIFT = 0x10000,
    INPUT_RSHIFT = 0x20000,
    INPUT_LCTRL = 0x40000,
    INPUT_RCTRL = 0x80000,
    INPUT_QUIT = 0x10000000,
    INPUT_CHAR = 0x40000000,
};

// The combinations the game tests.
inline constexpr uint32_t INPUT_CLICK = 0x3030;   // left, right button, Enter, Escape
inline constexpr uint32_t INPUT_SKIP = 0x32000;   // right button, both Shift bits
inline constexpr uint32_t INPUT_SHIFT = 0x30000;  // both Shift bits
inline constexpr uint32_t INPUT_CTRL = 0xC0000;   // both Ctrl bits
inline constexpr uint32_t INPUT_MOUSE = 0x7000;   // the three buttons

struct INPUTSTATE {
    uint32_t held = 0;
    uint32_t pushed = 0;
    uint32_t released = 0;
    uint32_t repeat = 0;
    char16_t character = 0;      // the last typed character
    uint32_t characterData = 0;  // its key data
    int32_t mouseX = 0;          // client pixels
    int32_t mouseY = 0;
    int32_t wheel = 0;           // wheel movement at this poll
};

// The global record.
extern INPUTSTATE InputState;

struct KeyMapRow {
    uint16_t code;  // keyboard scan code, or 0x100 + mouse button
    uint32_t bit;
};
inline constexpr int kKeyMapRows = 24;
extern const KeyMapRow KeyMap[kKeyMapRows];

// Polls the devices and fills the record.
void PollInput(INPUTSTATE* state);

// The window procedure's part of a typed character: stores it in the
// record and raises INPUT_CHAR at the next poll.
void NoteCharacterMessage(char16_t character, uint32_t data);

}  // namespace nesu
