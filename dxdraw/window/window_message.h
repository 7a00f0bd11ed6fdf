// Window messages: handles, classes, properties and the message queue of
// the program's windows, over the platform's main window and its events.
//
// The engine's window code is written against numbered messages sent to a
// window procedure (creation, destruction, activation, painting, typed
// characters, commands, pointer motion). This layer supplies them: a window
// class names a procedure, a window created from it gets a handle, and
// SendWindowMessage calls the class's procedure. Creating a window opens the
// platform's main window; the platform's events then come out of
// PeekWindowMessage as messages for the newest live window on that platform:
//
//   kClose       WM_CLOSE
//   kActivate    WM_ACTIVATEAPP (wParam 1), then WM_ACTIVATE (WA_ACTIVE)
//   kDeactivate  WM_ACTIVATEAPP (wParam 0), then WM_ACTIVATE (WA_INACTIVE)
//   kChar        WM_CHAR (wParam the UTF-16 unit, lParam repeat count 1 and
//                the scan code in bits 16 to 23)
//   kCommand     WM_COMMAND (low word of wParam the command id)
//   kPaint       WM_PAINT; BeginPaint gives the area to redraw
//   kPointerMove WM_SETCURSOR (wParam the window, lParam HTCLIENT in the low
//                word and WM_MOUSEMOVE in the high word), then WM_MOUSEMOVE
//                (lParam x in the low word, y in the high word, frame
//                coordinates; wParam has kPointerAtScreenTop while the
//                pointer touches the top two rows of the monitor in full
//                screen)
//   kQuit        WM_QUIT, addressed to no window
//
// The platform translates accelerators into commands itself. Destroying a
// window sends WM_DESTROY and WM_NCDESTROY and ends its handle; the
// platform's window itself stays until the program ends. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/geometry.h"

namespace nesu::platform {
class Menu;
class Platform;
}  // namespace nesu::platform

namespace nesu {

// A window's handle; handles are never reused, so a stale one is simply
// not a window any more.
enum class WindowHandle : uint32_t { kNone = 0 };

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

using WindowProcedure = LRESULT (*)(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);

enum : uint32_t {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_ACTIVATE = 0x0006,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_GETMINMAXINFO = 0x0024,
    WM_NCCREATE = 0x0081,
    WM_NCDESTROY = 0x0082,
    WM_CHAR = 0x0102,
    WM_COMMAND = 0x0111,
    WM_MOUSEMOVE = 0x0200,
};

enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// WM_SETCURSOR: the pointer is over the client area.
inline constexpr uint16_t HTCLIENT = 1;

// The pointer shapes a window shows over its client area: the window
// class's arrow, or none (the pointer hidden there).
enum class CursorHandle : uint32_t { kNone = 0, kArrow = 1 };

// WM_MOUSEMOVE: the pointer touches the top two pixel rows of the monitor
// (full screen only).
inline constexpr WPARAM kPointerAtScreenTop = 0x8000;

inline constexpr uint32_t CS_VREDRAW = 0x1;
inline constexpr uint32_t CS_HREDRAW = 0x2;
inline constexpr uint32_t CS_OWNDC = 0x20;

inline uint16_t LowWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline uint16_t HighWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
inline LPARAM MakeLParam(int low, int high) {
    return static_cast<LPARAM>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}

// A window class: its style bits and its procedure, under a name. The
// platform draws the window's frame, icon, pointer and background itself.
struct WindowClassInfo {
    uint32_t style = 0;
    WindowProcedure procedure = nullptr;
    std::u16string className;
};

// What WM_NCCREATE and WM_CREATE carry in lParam (a pointer to it).
struct CREATESTRUCT {
    void* createParams = nullptr;  // the creator's parameter
    platform::Menu* menu = nullptr;
    WindowHandle parent = WindowHandle::kNone;
    RECT rect;  // the client area asked for
    uint32_t style = 0;
    std::u16string_view name;
    std::u16string_view className;
    uint32_t exStyle = 0;
};

// Registers the class; false when a class of that name exists already or
// the description has no procedure.
bool RegisterWindowClass(const WindowClassInfo& info);
// Forgets a class (tests); false when there is none of that name.
bool UnregisterWindowClass(std::u16string_view class_name);

// Creates a window of a registered class on the current platform: opens
// the platform's window with the title and the size of `rect`, shows
// `menu` on it, then sends WM_GETMINMAXINFO, WM_NCCREATE and WM_CREATE.
// kNone when the class is unknown, there is no platform, its window cannot
// be opened, WM_NCCREATE answers 0 or WM_CREATE answers -1.
WindowHandle CreateWindowHandle(uint32_t ex_style, std::u16string_view class_name, std::u16string_view title,
                                uint32_t style, const RECT& rect, WindowHandle parent, platform::Menu* menu,
                                void* param);
// Sends WM_DESTROY and WM_NCDESTROY and ends the handle; false when it is
// not a window.
bool DestroyWindowHandle(WindowHandle window);
bool IsWindowHandle(WindowHandle window);
// The platform the window was created on, or null.
platform::Platform* PlatformOf(WindowHandle window);

// Calls the window's class procedure at once; 0 when it is not a window.
LRESULT SendWindowMessage(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);
// What a window does with a message it does not handle: WM_NCCREATE
// answers 1, WM_CLOSE destroys the window, WM_PAINT leaves the waiting area
// clean, WM_SETCURSOR over the client area shows the class's arrow there,
// everything else answers 0.
LRESULT DefaultWindowProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Named pointers kept with a window. Set fails on a dead handle; Get and
// Remove answer null when the name is not there.
bool SetWindowProperty(WindowHandle window, std::u16string_view name, void* value);
void* GetWindowProperty(WindowHandle window, std::u16string_view name);
void* RemoveWindowProperty(WindowHandle window, std::u16string_view name);

struct WindowMessage {
    WindowHandle window = WindowHandle::kNone;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Takes the next message of the platform's events without waiting; false
// when none is waiting. Events that arrive while no window is alive are
// dropped, except kQuit.
bool PeekWindowMessage(platform::Platform& platform, WindowMessage& out);
// Sends the message to its window (nothing for a message to no window).
LRESULT DispatchWindowMessage(const WindowMessage& message);

// The area WM_PAINT asks to redraw (frame coordinates), which it then
// leaves clean; empty when nothing is waiting.
RECT BeginPaint(WindowHandle window);

// Shows `cursor` over the client area of the window (kNone hides the
// pointer there) and returns the shape shown before; kArrow for what is
// not a window.
CursorHandle SetWindowCursor(WindowHandle window, CursorHandle cursor);

}  // namespace nesu
