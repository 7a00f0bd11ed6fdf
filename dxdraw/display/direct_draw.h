// Display set-up: the display-layer probe, the display object DxDirectDraw
// with its mode search and fallbacks, the full-screen switch, and the
// driver table with its selector.
//
// The display layer is the platform's (platform/display.h): its monitors
// stand in for display drivers, each with its table of modes. Full screen
// puts the main window over a monitor without changing the desktop mode;
// a "display mode" is set when the monitor offers it and the platform can
// enter full screen there. Frames are composed by the screen surface and
// presented through the window's presenter; the display object keeps a
// primary surface (standing for what is shown) and a back buffer of the
// mode's size, cleared once at start-up.
//
// In full screen the primary surface is lost while the program is in the
// background (the exclusive display belongs to the foreground program); the
// frame window restores it when the program comes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dxdraw/window/window_message.h"
#include "platform/display.h"

namespace nesu::platform {
class Platform;
}

namespace nesu {

// 0x700 when the platform can show the game's window (a display with at
// least one monitor is open), else 0 ("Couldn't create DDraw\r\n" on the
// debug output). Asks the current platform.
uint32_t GetDirectXVersion();

// Results of DxDirectDraw::Init (0 is success).
enum DisplayError : int {
    kDisplayOk = 0,
    kDisplayNoDevice = 1,       // no monitor to open (or the chosen one is gone)
    kDisplayNoWindow = 2,       // full screen needs the program's open window
    kDisplayModeFailed = 3,     // full screen could not be set in any depth
    kDisplayOutOfMemory = 4,    // the back buffer could not be made
};

inline constexpr size_t kMaxDisplayModes = 1024;
inline constexpr size_t kMaxDrivers = 32;
inline constexpr size_t kDriverTextCapacity = 128;

// One display driver: a monitor of the platform. The primary display
// driver (the first monitor) has no identifier of its own.
struct DDDRIVERINFO {
    std::u16string description;  // at most 127 units
    std::u16string name;         // at most 127 units
    bool primary = false;
    size_t monitor = 0;  // index into the platform's monitors
};

// Given the drivers, answers the chosen index; -1 (or any index outside the
// table) chooses the first driver.
using DriverSelector = std::function<int(int count, const DDDRIVERINFO* drivers)>;

// The mode search over a mode table: 0 the mode exists; 1 size and depth
// exist but not that refresh rate; 2 the size exists but not in that depth;
// 3 the size does not exist. A refresh rate of 0 matches any.
int MatchDisplayMode(const std::vector<platform::DisplayMode>& modes, int width, int height, int depth, int refresh);

// A surface of the display: the primary stands for the shown picture, the
// back buffer holds pixels (0x00RRGGBB).
struct DisplaySurface {
    int width = 0;
    int height = 0;
    bool lost = false;
    std::vector<uint32_t> pixels;
};

class DxDirectDraw {
public:
    DxDirectDraw();
    ~DxDirectDraw();
    DxDirectDraw(const DxDirectDraw&) = delete;
    DxDirectDraw& operator=(const DxDirectDraw&) = delete;

    // Sets the display up for `window`: the driver (chosen by `selector`
    // when given), the mode table, the mode search with its fallbacks and
    // boxes, then the surfaces. 0 on success, else a DisplayError (after a
    // box "DirectDraw Initialize" with the failing step). Full screen that
    // cannot be set in any depth fails here.
    int Init(WindowHandle window, int width, int height, int depth, bool full_screen, const DriverSelector& selector,
             int refresh);
    // Between window and full screen at run time. A failed switch to full
    // screen falls back to the window, which always succeeds. A switch to
    // the mode in use does nothing.
    void SwitchMode(bool full_screen);
    // Fills the back buffer with a colour (0xRRGGBB).
    void ClearBackBuffer(uint32_t colour);
    // Releases the surfaces and the display (leaving full screen).
    void Release();

    // Whether the primary surface is lost (it becomes so in full screen
    // while the program is in the background), and its restoration, which
    // succeeds only in the foreground.
    bool IsPrimaryLost();
    bool RestorePrimary();

    const std::vector<DDDRIVERINFO>& drivers() const { return m_drivers; }
    const std::vector<platform::DisplayMode>& modes() const { return m_modes; }
    bool hasDevice() const { return m_pDisplay != nullptr; }

    uint32_t m_bWindowed = 0;
    platform::Display* m_pDisplay = nullptr;  // the opened display (not owned)
    size_t m_nMonitor = 0;
    std::unique_ptr<DisplaySurface> m_pPrimary;
    std::unique_ptr<DisplaySurface> m_pBackBuffer;
    WindowHandle m_hWnd = WindowHandle::kNone;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nDepth = 0;
    uint32_t m_nRefresh = 0;
    uint32_t m_bPresent = 1;  // frames reach the window while set; never changed

private:
    int CreateSurfaces(bool full_screen);
    // Sets the mode in the given depth (the monitor must offer it) and
    // enters full screen.
    bool SetDisplayMode(int depth);
    void ReleaseSurfaces();
    // Shows "DirectDraw Initialize" with the text and answers `code`.
    int ErrorBox(int code, std::u16string_view text);
    void Notice(std::u16string_view text);
    platform::Platform* Platform() const;

    std::vector<platform::DisplayMode> m_modes;
    std::vector<DDDRIVERINFO> m_drivers;
};

}  // namespace nesu
