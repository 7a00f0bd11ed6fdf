/*
 * Init picks a monitor, copies its mode table, searches that table for the wanted size, depth and
 * refresh rate, and ends in CreateSurfaces, which enters full screen if asked and makes the
 * primary surface and back buffer. The size, depth, refresh rate and mode table that Init stores
 * are reused when SwitchMode later calls CreateSurfaces again, so Init has to come first. A failed
 * Init ends in Release, which drops the surfaces and the display pointer and leaves full screen.
 */
#include "dxdraw/display/direct_draw.h"

#include <algorithm>
#include <new>

#include "dxdraw/error_box.h"
#include "lib/debug.h"
#include "platform/platform.h"

namespace nesu {

namespace {

constexpr char16_t kErrorCaption[] = u"DirectDraw Initialize";
constexpr char16_t kNoticeCaption[] = u"DirectDraw 初期化";
constexpr size_t kErrorTextCapacity = 128;

// The depths the mode search walks for a requested depth. Depths other
// than the three the display offers try themselves first and then walk as
// 24 does.
std::vector<int> SearchDepths(int depth) {
    switch (depth) {
        case 16: return {16, 32, 24};
        case 32: return {32, 24, 16};
        case 24: return {24, 32, 16};
        default: return {depth, 24, 32, 16};
    }
}

// The depths SetDisplayMode tries, the requested one first.
std::vector<int> SetModeDepths(int depth) {
    // Differs from SearchDepths for 16 only, where 24 comes before 32. After a successful search
    // the first entry is the depth already found, so the later ones matter when the platform
    // refuses full screen.
    switch (depth) {
        case 16: return {16, 24, 32};
        case 32: return {32, 24, 16};
        case 24: return {24, 32, 16};
        default: return {depth, 24, 32, 16};
    }
}

// The box that says which chain ran out: (1) for 16, (2) for 32, (3) for
// 24 and any other depth.
const char16_t* WindowModeNotice(int requested_depth) {
    switch (requested_depth) {
        case 16: return u"ウィンドウモードに変更します(1)。";
        case 32: return u"ウィンドウモードに変更します(2)。";
        default: return u"ウィンドウモードに変更します(3)。";
    }
}

std::u16string Cut(std::u16string_view s) { return std::u16string(s.substr(0, kDriverTextCapacity - 1)); }

}  // namespace

uint32_t GetDirectXVersion() {
    platform::Platform* p = platform::CurrentPlatform();
    if (!p || p->display().Monitors().empty()) {
        DebugPrintf(u"Couldn't create DDraw\r\n");
        return 0;
    }
    return 0x700;
}

int MatchDisplayMode(const std::vector<platform::DisplayMode>& modes, int width, int height, int depth, int refresh) {
    // An exact match returns at once, but a near miss is only noted, because a later entry may
    // still fit. With 640x480 offered in 16 and 32 bits at 60, asking for 16 bits at 75 gives 1,
    // for 24 bits gives 2, and for 800x600 gives 3.
    bool size = false, size_depth = false;
    for (const platform::DisplayMode& m : modes) {
        if (m.width != width || m.height != height) continue;
        size = true;
        if (m.bitsPerPixel != depth) continue;
        if (refresh == 0 || m.refreshRate == refresh) return 0;
        size_depth = true;
    }
    if (size_depth) return 1;
    return size ? 2 : 3;
}

DxDirectDraw::DxDirectDraw() = default;

DxDirectDraw::~DxDirectDraw() { Release(); }

platform::Platform* DxDirectDraw::Platform() const {
    if (platform::Platform* p = PlatformOf(m_hWnd)) return p;
    return platform::CurrentPlatform();
}

int DxDirectDraw::ErrorBox(int code, std::u16string_view text) {
    DxDraw::ShowErrorBoxText(platform::Owner::kMainWindow, kErrorCaption, text.substr(0, kErrorTextCapacity - 1));
    return code;
}

void DxDirectDraw::Notice(std::u16string_view text) {
    DxDraw::ShowErrorBoxText(platform::Owner::kMainWindow, kNoticeCaption, text);
}

int DxDirectDraw::Init(WindowHandle window, int width, int height, int depth, bool full_screen,
                       const DriverSelector& selector, int refresh) {
    // Stored before anything else because Platform() looks the platform up through this handle.
    m_hWnd = window;
    platform::Platform* p = Platform();
    std::vector<platform::Monitor> monitors;
    if (p) monitors = p->display().Monitors();

    // The driver: the primary one unless the selector chooses.
    size_t selected = 0;
    // The table is filled only for a selector, so drivers() is empty after an Init without one.
    m_drivers.clear();
    if (selector) {
        for (size_t i = 0; i < monitors.size() && m_drivers.size() < kMaxDrivers; ++i) {
            DDDRIVERINFO d;
            d.description = Cut(monitors[i].description);
            d.name = Cut(monitors[i].name);
            d.primary = i == 0;
            d.monitor = i;
            m_drivers.push_back(std::move(d));
        }
        int chosen = selector(static_cast<int>(m_drivers.size()), m_drivers.data());
        if (chosen >= 0 && static_cast<size_t>(chosen) < m_drivers.size())
            selected = m_drivers[static_cast<size_t>(chosen)].monitor;
    }

    // Also catches a missing platform, since the monitor list is then empty and 0 >= 0 holds. Past
    // this test p is therefore not null.
    if (selected >= monitors.size()) {
        Release();
        return ErrorBox(kDisplayNoDevice, u"DirectX 7 がインストールされていません。");
    }
    m_pDisplay = &p->display();
    m_nMonitor = selected;
    const std::vector<platform::DisplayMode>& offered = monitors[selected].modes;
    // A longer table is cut to its first 1024 modes, and both the search below and SetDisplayMode
    // see only those.
    m_modes.assign(offered.begin(), offered.begin() + static_cast<ptrdiff_t>(std::min(offered.size(), kMaxDisplayModes)));

    // The mode search with its fallbacks.
    std::vector<int> depths = SearchDepths(depth);
    size_t next_depth = 0;
    int tried = depths[next_depth++];
    // The loop ends because a result of 1 needs a nonzero refresh rate, which is then set to 0,
    // and each result of 2 uses up one depth. Asking for 640x480, 16 bits at 75 when only 32 bits
    // at 60 is offered gives 2, moves to 32, gives 1, drops the rate to 0 and then matches. A
    // result of 3 stops at once, as no other depth can supply a missing size.
    for (;;) {
        int match = MatchDisplayMode(m_modes, width, height, tried, refresh);
        if (match == 0) break;
        if (match == 1) {
            refresh = 0;
            if (full_screen) Notice(u"リフレッシュレートをデフォルトに変更します。");
            continue;
        }
        if (match == 2 && next_depth < depths.size()) {
            tried = depths[next_depth++];
            continue;
        }
        // An unmatched mode is no error: the requested size is kept and a window is used instead.
        // A caller that asked for a window gets no box.
        if (full_screen) {
            Notice(match == 2 ? WindowModeNotice(depth) : u"ウィンドウモードに変更します(4)。");
            full_screen = false;
        }
        break;
    }

    // CreateSurfaces takes no size or depth and reads these fields, so they must be set before the
    // call.
    m_nWidth = static_cast<uint32_t>(width);
    m_nHeight = static_cast<uint32_t>(height);
    m_nDepth = static_cast<uint32_t>(tried);
    m_nRefresh = static_cast<uint32_t>(refresh);
    if (int error = CreateSurfaces(full_screen)) {
        Release();
        return error;
    }
    return kDisplayOk;
}

bool DxDirectDraw::SetDisplayMode(int depth) {
    // The stored rate may be 0 by now, after the fallback in Init, and then any rate of that size
    // and depth will do.
    if (MatchDisplayMode(m_modes, static_cast<int>(m_nWidth), static_cast<int>(m_nHeight), depth,
                         static_cast<int>(m_nRefresh)) != 0)
        return false;
    return m_pDisplay->EnterFullScreen(m_nMonitor);
}

int DxDirectDraw::CreateSurfaces(bool full_screen) {
    ReleaseSurfaces();
    if (full_screen) {
        // Set before the checks, so a failure below leaves the object marked as full screen until
        // SwitchMode makes the windowed surfaces.
        m_bWindowed = 0;
        platform::Platform* p = Platform();
        if (!m_pDisplay || !IsWindowHandle(m_hWnd) || !p || !p->window().IsOpen())
            return ErrorBox(kDisplayNoWindow, u"SetCooperativeLevel FAILED");
        bool set = false;
        for (int d : SetModeDepths(static_cast<int>(m_nDepth))) {
            if (SetDisplayMode(d)) {
                m_nDepth = static_cast<uint32_t>(d);
                set = true;
                break;
            }
        }
        if (!set) return ErrorBox(kDisplayModeFailed, u"フルスクリーンに設定できませんでした。");
    } else {
        // A window needs nothing of the display.
        m_bWindowed = 1;
    }
    try {
        auto primary = std::make_unique<DisplaySurface>();
        primary->width = static_cast<int>(m_nWidth);
        primary->height = static_cast<int>(m_nHeight);
        auto back = std::make_unique<DisplaySurface>(*primary);
        // The cast widens the product where size_t is 64 bits; 65536 x 65536 would wrap to 0 in 32
        // bits.
        back->pixels.assign(static_cast<size_t>(m_nWidth) * m_nHeight, 0);
        // Both surfaces are complete before either member is set, so running out of memory leaves
        // both members null rather than one of them filled.
        m_pPrimary = std::move(primary);
        m_pBackBuffer = std::move(back);
    } catch (const std::bad_alloc&) {
        if (full_screen && m_pDisplay) m_pDisplay->LeaveFullScreen();
        return ErrorBox(kDisplayOutOfMemory, full_screen ? u"CreateSurface FAILED" : u"CreateSurface2 FAILED");
    }
    return kDisplayOk;
}

void DxDirectDraw::SwitchMode(bool full_screen) {
    if (m_hWnd == WindowHandle::kNone) return;
    if (full_screen == (m_bWindowed == 0)) return;
    if (full_screen) {
        if (m_pDisplay && CreateSurfaces(true) == kDisplayOk) return;
    }
    // To the window, also after a failed switch to full screen.
    if (m_pDisplay) m_pDisplay->LeaveFullScreen();
    CreateSurfaces(false);
}

void DxDirectDraw::ClearBackBuffer(uint32_t colour) {
    // The mask keeps the unused top byte zero: 0xFF102030 is stored as 0x00102030.
    if (m_pBackBuffer) std::fill(m_pBackBuffer->pixels.begin(), m_pBackBuffer->pixels.end(), colour & 0xFFFFFF);
}

void DxDirectDraw::ReleaseSurfaces() {
    m_pBackBuffer.reset();
    m_pPrimary.reset();
}

void DxDirectDraw::Release() {
    ReleaseSurfaces();
    if (m_pDisplay) {
        // Letting go of the display gives the monitor back to the desktop.
        if (m_pDisplay->IsFullScreen()) m_pDisplay->LeaveFullScreen();
        // With the pointer cleared, a second Release, such as the one from the destructor, does
        // nothing more.
        m_pDisplay = nullptr;
    }
}

bool DxDirectDraw::IsPrimaryLost() {
    if (!m_pPrimary) return false;
    platform::Platform* p = Platform();
    // Asking is what records the loss. The mark stays when the focus returns, until RestorePrimary
    // clears it.
    if (!m_bWindowed && p && !p->input().focused()) m_pPrimary->lost = true;
    return m_pPrimary->lost;
}

bool DxDirectDraw::RestorePrimary() {
    if (!m_pPrimary) return false;
    platform::Platform* p = Platform();
    if (!m_bWindowed && p && !p->input().focused()) return false;
    m_pPrimary->lost = false;
    return true;
}

}  // namespace nesu
