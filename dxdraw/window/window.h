// Window classes whose messages go to C++ objects.
//
// TWindowClass describes and registers a class whose procedure routes every
// message of its windows to an object: the object is the creation parameter
// of WM_CREATE, which stores it under the window property "CPP_CLASS";
// later messages find it there. Messages before WM_CREATE (such as
// WM_GETMINMAXINFO and WM_NCCREATE) and after WM_NCDESTROY, which removes
// the property, go to DefaultWindowProc. An object outlives its window:
// WM_DESTROY sets its destroyed flag, so the destructor destroys only a
// window that is still there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dxdraw/window/window_message.h"

namespace nesu {

inline constexpr char16_t kWindowObjectProperty[] = u"CPP_CLASS";

class TWindowClass {
public:
    // Style CS_HREDRAW | CS_VREDRAW, the routing procedure, the class name.
    explicit TWindowClass(std::u16string_view class_name);
    bool Register() { return RegisterWindowClass(m_wc); }

    WindowClassInfo m_wc;
};

// The routing procedure of every TWindowClass.
LRESULT RoutingWindowProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);

class TWindowBase {
public:
    WindowHandle m_hWnd = WindowHandle::kNone;
};

class TWindow : public TWindowBase {
public:
    explicit TWindow(WindowHandle window = WindowHandle::kNone) { m_hWnd = window; }
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // Called once while the window is being created, before WndProc sees
    // WM_CREATE.
    virtual void OnCreate(CREATESTRUCT* cs);
    // Everything goes to DefaultWindowProc.
    virtual LRESULT WndProc(uint32_t message, WPARAM wParam, LPARAM lParam);

    // Creates a window of a TWindowClass bound to this object; the handle
    // is stored (kNone on failure) and returned. `rect` is the client area.
    WindowHandle Create(uint32_t ex_style, std::u16string_view class_name, std::u16string_view title, uint32_t style,
                        const RECT* rect, WindowHandle parent, platform::Menu* menu);

    uint32_t m_bDestroyed = 0;  // WM_DESTROY has passed
};

}  // namespace nesu
