/*
 * Turns the state of the keys, mouse buttons and pointer into one record of input bits per poll.
 * PollInput rebuilds the four bit words from zero through the key map, while NoteCharacterMessage
 * writes the character straight into the global InputState and leaves a flag that the next poll
 * consumes.
 */
#include "script/frame/input_state.h"

#include "dxdraw/input/input.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace nesu {

INPUTSTATE InputState;

const KeyMapRow KeyMap[kKeyMapRows] = {
    {0x100, INPUT_LBUTTON}, {0x101, INPUT_RBUTTON}, {0x102, INPUT_MBUTTON},
    {0xC8, INPUT_UP},       {0xD0, INPUT_DOWN},     {0xCB, INPUT_LEFT},   {0xCD, INPUT_RIGHT},
    {0x48, INPUT_UP},       {0x50, INPUT_DOWN},     {0x4B, INPUT_LEFT},   {0x4D, INPUT_RIGHT},
    {0x9C, INPUT_ENTER},    {0x1C, INPUT_ENTER},    {0x01, INPUT_ESCAPE}, {0x52, INPUT_ESCAPE},
    {0x4F, INPUT_PAD1},     {0x51, INPUT_PAD3},     {0x47, INPUT_LSHIFT}, {0x2A, INPUT_LSHIFT},
    {0x49, INPUT_RSHIFT},   {0x36, INPUT_RSHIFT},   {0x58, INPUT_QUIT},   {0x1D, INPUT_LCTRL},
    {0x9D, INPUT_RCTRL},
};

namespace {
// Kept apart from the record because a poll zeroes held, which would lose a bit set there
// beforehand.
bool g_characterArrived = false;
}  // namespace

// Of several characters arriving before one poll, only the last survives.
void NoteCharacterMessage(char16_t character, uint32_t data) {
    g_characterArrived = true;
    InputState.character = character;
    InputState.characterData = data;
}

void PollInput(INPUTSTATE* state) {
    Input_Update();
    state->held = state->pushed = state->released = state->repeat = 0;
    // Rows sharing a bit are ORed: releasing 0xC8 while 0x48 stays down sets INPUT_UP in both
    // released and held.
    for (const KeyMapRow& row : KeyMap) {
        if (Input_IsKeyDown(row.code)) state->held |= row.bit;
        if (Input_IsKeyPressed(row.code)) state->pushed |= row.bit;
        if (Input_IsKeyReleased(row.code)) state->released |= row.bit;
        if (Input_IsKeyRepeat(row.code)) state->repeat |= row.bit;
    }

    bool inside = false;
    if (platform::Platform* p = platform::CurrentPlatform()) {
        platform::PointerPosition pointer = p->input().Pointer();
        inside = pointer.inside && pointer.x >= 0 && pointer.x < platform::kFrameWidth && pointer.y >= 0 &&
                 pointer.y < platform::kFrameHeight;
        if (inside) {
            state->mouseX = pointer.x;
            state->mouseY = pointer.y;
        }
    }
    int32_t dx = 0, dy = 0, dz = 0;
    Input_GetMouseState(&dx, &dy, &dz);
    state->wheel = dz;
    // Also taken without a platform; held 0x1010 becomes 0x10, so Enter survives.
    if (!inside) {
        state->held &= ~INPUT_MOUSE;
        state->pushed &= ~INPUT_MOUSE;
        state->repeat &= ~INPUT_MOUSE;
    }
    if (g_characterArrived) {
        state->held |= INPUT_CHAR;
        g_characterArrived = false;
    }
}

}  // namespace nesu
