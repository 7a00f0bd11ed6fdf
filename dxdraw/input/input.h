// Keyboard and mouse, polled once per frame.
//
// 264 inputs: 0 to 255 are keyboard scan codes (platform/input.h), 256 the
// left, 257 the right and 258 the middle mouse button; 259 to 263 are
// always up. For each the poll keeps four bits: held, pressed at this poll,
// released at this poll, and an auto-repeat pulse that a held input gives at
// its first repeat step, again 16 steps later and then every 4 steps. A
// repeat step runs at most once per poll and at most once per repeat tick
// of the high-resolution counter; polls between two steps have no pulses.
// An input pressed and released between two polls reads at the first as a
// press of one poll (held, pressed and its first pulse, step or not) and as
// released at the next.
//
// The devices are the platform's keyboard and mouse. While the window has
// no focus their reads fail and every input reads as up. Main thread only.
#pragma once

#include <cstdint>

#include "dxdraw/window/window_message.h"

namespace nesu {

inline constexpr int kInputCount = 264;
inline constexpr int kInputMouseLeft = 256;
inline constexpr int kInputMouseRight = 257;
inline constexpr int kInputMouseMiddle = 258;

struct INPUTDESC {
    void* instance = nullptr;  // kept for the callers' sake; the platform needs none
    WindowHandle window = WindowHandle::kNone;
    float repeatTick = 1.0f / 60.0f;  // seconds (0.016666668)
};

// Error codes of the input set-up and their texts.
inline constexpr uint32_t kInputOutOfMemory = 0x8007000E;
inline constexpr uint32_t kInputInvalidArgument = 0x80070057;
inline constexpr uint32_t kInputOldVersion = 0x8007047E;
inline constexpr uint32_t kInputBetaVersion = 0x80070481;
inline constexpr uint32_t kInputNoPlatform = 0x80004005;
// The box text for a failure code ("エラーコード：%X" for unnamed ones).
std::u16string InputErrorText(uint32_t code);

// Sets the devices up on the window's platform (the current one when the
// window has none) and clears every map. 0 after a box ("DirectInput
// Initialize", no owner) when there is no platform to read; 1 otherwise.
int Input_Init(const INPUTDESC* desc);
// The per-frame poll.
void Input_Update();
bool Input_IsKeyDown(int index);
bool Input_IsKeyPressed(int index);
bool Input_IsKeyReleased(int index);
bool Input_IsKeyRepeat(int index);
// The mouse movement and wheel of the last successful mouse read.
void Input_GetMouseState(int32_t* x, int32_t* y, int32_t* z);
// Takes the devices again after the program comes back to the foreground
// (the platform's devices follow the focus by themselves).
void Input_Reacquire();
// Lets go of the devices and the platform and clears every map: until the
// next Input_Init every input reads as up. Whoever set the input up on a
// platform calls it before that platform goes away.
void Input_Reset();

}  // namespace nesu
