/*
 * Connects native windows to TWindow objects. Create passes the object along, RoutingWindowProc
 * stores it as a window property when WM_CREATE arrives, and later messages look it up there and
 * go to the object's virtual WndProc. Messages that come before WM_CREATE, or after the property
 * is removed, get the default handling.
 */
#include "dxdraw/window/window.h"

namespace nesu {

TWindowClass::TWindowClass(std::u16string_view class_name) {
    m_wc.style = CS_HREDRAW | CS_VREDRAW;
    m_wc.procedure = RoutingWindowProc;
    m_wc.className = std::u16string(class_name);
}

LRESULT RoutingWindowProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        auto* object = static_cast<TWindow*>(cs->createParams);
        if (!object) return DefaultWindowProc(window, message, wParam, lParam);
        // Set before OnCreate and WndProc run, because Create has not yet received the handle and
        // TWindow::WndProc needs it.
        object->m_hWnd = window;
        SetWindowProperty(window, kWindowObjectProperty, object);
        object->OnCreate(cs);
        return object->WndProc(message, wParam, lParam);
    }
    // WM_NCDESTROY takes the property away but is still delivered to the object, which must
    // therefore live until then.
    auto* object = static_cast<TWindow*>(message == WM_NCDESTROY
                                             ? RemoveWindowProperty(window, kWindowObjectProperty)
                                             : GetWindowProperty(window, kWindowObjectProperty));
    if (!object) return DefaultWindowProc(window, message, wParam, lParam);
    // Keeps the destructor from destroying the window a second time.
    if (message == WM_DESTROY) object->m_bDestroyed = 1;
    return object->WndProc(message, wParam, lParam);
}

TWindow::~TWindow() {
    if (m_hWnd != WindowHandle::kNone && IsWindowHandle(m_hWnd) && !m_bDestroyed) {
        // Derived parts are gone: the messages of the destruction reach
        // TWindow's own WndProc.
        DestroyWindowHandle(m_hWnd);
    }
}

void TWindow::OnCreate(CREATESTRUCT*) {}

LRESULT TWindow::WndProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefaultWindowProc(m_hWnd, message, wParam, lParam);
}

WindowHandle TWindow::Create(uint32_t ex_style, std::u16string_view class_name, std::u16string_view title,
                             uint32_t style, const RECT* rect, WindowHandle parent, platform::Menu* menu) {
    RECT r = rect ? *rect : RECT{};
    m_hWnd = CreateWindowHandle(ex_style, class_name, title, style, r, parent, menu, this);
    return m_hWnd;
}

}  // namespace nesu
