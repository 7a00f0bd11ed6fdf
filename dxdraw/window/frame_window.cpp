/*
 * Handles the window messages for activation, painting, the pointer and the full-screen menu, and
 * leaves the rest to TWindow. Losing the foreground records a lost primary surface in
 * SurfaceLostFlag, and the next activation acts on it; painting checks for the loss as well. The
 * display and screen pointers may be null, so the message handlers test them before use.
 */
#include "dxdraw/window/frame_window.h"

#include "dxdraw/display/direct_draw.h"
#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/input/input.h"
#include "platform/platform.h"

namespace nesu::DxDraw {

uint32_t SurfaceLostFlag = 0;

void DxFrame::AttachMenu(bool attached) {
    if (platform::Platform* p = PlatformOf(m_hWnd)) p->window().AttachMenu(attached);
}

bool DxFrame::IsMenuAttached() const {
    platform::Platform* p = PlatformOf(m_hWnd);
    return p && p->window().IsMenuAttached();
}

LRESULT DxFrame::WndProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATEAPP:
            if (wParam != 0) {
                m_bActive = 1;
                if (SurfaceLostFlag) {
                    SurfaceLostFlag = 0;
                    Input_Reacquire();
                    // The loss is tested again because a WM_PAINT may have restored the surface
                    // since the flag was set.
                    if (m_pDisplay && m_pDisplay->IsPrimaryLost()) {
                        m_pDisplay->RestorePrimary();
                        Input_Reacquire();
                        return 0;
                    }
                }
                Input_Reacquire();
                return 0;
            }
            if (m_pDisplay && m_pDisplay->IsPrimaryLost()) SurfaceLostFlag = 1;
            m_bActive = 0;
            Input_Reacquire();
            return 0;
        case WM_ACTIVATE:
            if (LowWord(wParam) == WA_ACTIVE || LowWord(wParam) == WA_CLICKACTIVE) {
                Input_Reacquire();
                return 0;
            }
            break;
        case WM_PAINT:
            // Restoring comes first, so that painting finds a usable primary surface. BeginPaint
            // runs only when both display and screen are present; otherwise the base class gets
            // the message.
            if (m_pDisplay && m_pDisplay->IsPrimaryLost()) m_pDisplay->RestorePrimary();
            if (m_pDisplay && m_pScreen) {
                RECT area = BeginPaint(m_hWnd);
                Paint(area);
                return 0;
            }
            break;
        case WM_SETCURSOR:
            if (LowWord(static_cast<uintptr_t>(lParam)) == HTCLIENT && SystemCursorFlag == 0) {
                SetWindowCursor(m_hWnd, m_bActive ? CursorHandle::kNone : m_hCursor);
                return 0;
            }
            break;
        case WM_MOUSEMOVE:
            if (m_pDisplay && !m_pDisplay->m_bWindowed && m_pMenu) {
                bool attached = IsMenuAttached();
                // Once the menu is attached, the next move removes it even if the pointer is still
                // at the top: two moves there attach it and then take it off.
                if ((wParam & kPointerAtScreenTop) && !attached) {
                    AttachMenu(true);
                    return 0;
                }
                if (attached) {
                    AttachMenu(false);
                    return 0;
                }
            }
            break;
        default: break;
    }
    return TWindow::WndProc(message, wParam, lParam);
}

void DxFrame::Paint(const RECT& area) {
    // Relies on WM_PAINT having tested m_pDisplay and m_pScreen, which are used here unchecked.
    platform::Platform* p = PlatformOf(m_pDisplay->m_hWnd);
    if (!p) p = PlatformOf(m_hWnd);
    if (!p) return;
    RECT a = area;
    m_pScreen->OnMessage(VIEWMSG_PAINT, reinterpret_cast<ViewWord>(&a), reinterpret_cast<ViewWord>(&p->window().presenter()));
}

int DxFrame::ToggleFullScreen() {
    if (!m_pDisplay) return 0;
    if (m_pDisplay->m_bWindowed) {
        AttachMenu(false);
        m_pDisplay->SwitchMode(true);
        // If m_bWindowed is still set, the switch did not take place, so the menu removed
        // beforehand goes back.
        if (m_pDisplay->m_bWindowed && m_pMenu) AttachMenu(true);
    } else {
        if (m_pMenu) AttachMenu(true);
        m_pDisplay->SwitchMode(false);
    }
    return 1;
}

}  // namespace nesu::DxDraw
