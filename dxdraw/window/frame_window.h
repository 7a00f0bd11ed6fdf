// The main window of the engine: DxDraw::DxFrame.
//
// It keeps the display object and the screen (both set by the application
// once it has made them, neither owned), tracks whether the program is in
// the foreground, restores the display's primary surface when the program
// comes back after it was lost, repaints through the screen, hides the
// pointer over the client area while the screen draws a cursor of its own,
// and switches between full screen and the window. In full screen the menu
// bar is off the window and comes down while the pointer touches the top of
// the monitor; the next movement takes it away again.
#pragma once

#include <cstdint>

#include "dxdraw/window/window.h"

namespace nesu {

class DxDirectDraw;

namespace DxDraw {

class DxScreenSurface;

// Set when the primary surface was lost as the program went to the
// background; cleared when it comes back. One flag for the process.
extern uint32_t SurfaceLostFlag;

class DxFrame : public TWindow {
public:
    DxFrame() = default;
    LRESULT WndProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    // Switches between full screen and window; 1, or 0 without a display.
    int ToggleFullScreen();

    DxDirectDraw* m_pDisplay = nullptr;
    DxScreenSurface* m_pScreen = nullptr;
    uint32_t m_bActive = 1;
    // Shown over the client area while the program is in the background and
    // the screen draws a cursor of its own (SystemCursorFlag 0); in the
    // foreground the pointer is hidden there, the screen's cursor standing
    // in for it.
    CursorHandle m_hCursor = CursorHandle::kNone;
    platform::Menu* m_pMenu = nullptr;

private:
    void AttachMenu(bool attached);
    bool IsMenuAttached() const;
    // Repaints `area` of the window from the screen's back buffer.
    void Paint(const RECT& area);
};

}  // namespace DxDraw
}  // namespace nesu
