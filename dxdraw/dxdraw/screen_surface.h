// The screen: the group under which the whole visible scene hangs.
//
// It owns the back buffer, a 32-bit surface of the window's size in which
// every frame is composed, and the dirty list. Presenting a frame collects
// the dirty area, clears it to black, redraws the tree clipped to it into
// the back buffer and hands it to the window's presenter. The skip counters
// leave frames out: after each presented frame, `m_nSkipReload` frames are
// not presented, and views changed meanwhile keep their flags until the
// next presented one.
#pragma once

#include <cstdint>
#include <memory>

#include "dxdraw/dxdraw/dirty_rect_list.h"
#include "dxdraw/dxdraw/draw_context.h"
#include "dxdraw/dxdraw/dx_draw_view.h"
#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/dxsurface/texanim.h"

namespace nesu::platform {
class Presenter;
}

namespace nesu {

// 0 while the screen draws its own cursor sprite, 1 while it has none: the
// window then leaves the pointer shape alone.
extern uint32_t SystemCursorFlag;

}  // namespace nesu

namespace nesu::DxDraw {

class DxSprite;

class DxScreenSurface : public DxDrawGroup {
public:
    // With a cursor source, a cursor sprite (not a child of the screen) is
    // made over it with per-pixel transparency.
    DxScreenSurface(DxSurface* cursorSource, const TEXANIM* cursorFrame);
    // Releases the back buffer and destroys the cursor sprite.
    ~DxScreenSurface() override;

    // Remakes the pixels of an existing back buffer at the given size;
    // answers 0.
    virtual int CreateBackBuffer(int width, int height);
    // A new surface with a copy of the whole back buffer; the caller owns
    // one reference. Null without a back buffer.
    virtual DxSurface* CaptureScreen() = 0;

    // Collects the dirty area (the whole screen when `full`), clears each
    // entry to black, redraws the scene clipped to it into the back buffer
    // and, when `copy` is set and there is a window, presents it. Without a
    // context the back buffer is the target. Nothing without a back buffer.
    void FlushDirty(platform::Presenter* window, bool full, DRAWCONTEXT* ctx, bool copy);

    // VIEWMSG_ADDDIRTYRECT joins the dirty list. VIEWMSG_PAINT (a: RECT,
    // b: the window's Presenter) redraws and presents that area at once,
    // without ending the frame: the next presented frame draws it again.
    uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override;
    // The per-frame presentation.
    void Draw(DRAWCONTEXT* ctx) override = 0;

    DxSurface* GetBackBuffer() const { return m_pBackBuffer; }
    DxSprite* GetCursorSprite() const { return m_pCursor; }
    DirtyRectList* GetDirtyList() const { return m_pDirty.get(); }
    const RECT& GetScreenRect() const { return m_rcScreen; }

    // Written directly by the start-up, the menu and the frame loop.
    uint32_t m_nSkipReload = 0;
    uint32_t m_nSkipCounter = 0;

protected:
    DxSurface* m_pCursorSource = nullptr;
    DxSprite* m_pCursor = nullptr;
    std::unique_ptr<DirtyRectList> m_pDirty;
    uint32_t m_nListMode = 0;  // union mode
    DxSurface* m_pBackBuffer = nullptr;  // one reference, owned
    RECT m_rcScreen;
};

class DxScreenSurface32 : public DxScreenSurface {
public:
    DxScreenSurface32(DxSurface* cursorSource, const TEXANIM* cursorFrame);

    // A new 32-bit back buffer of that size (the old one is released).
    int CreateBackBuffer(int width, int height) override;
    DxSurface* CaptureScreen() override;
    // When the skip counter is 0: present the dirty area (to the context's
    // window, unless its display says not to), end the frame, reset the
    // list. Then count the skip counter down, or reload it.
    void Draw(DRAWCONTEXT* ctx) override;
};

}  // namespace nesu::DxDraw
