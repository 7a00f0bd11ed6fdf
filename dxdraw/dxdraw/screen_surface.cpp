/*
 * Composes and presents the scene. Rectangles gather in the dirty list between frames; FlushDirty
 * adds those of the changed views, then clears, redraws and presents each entry in turn.
 * DxScreenSurface32::Draw wraps this in the frame cycle of flush, end of frame and list reset, and
 * leaves frames out by a counter. CreateBackBuffer has to run before anything can be drawn.
 */
#include "dxdraw/dxdraw/screen_surface.h"

#include "dxdraw/display/direct_draw.h"
#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/rect_ops.h"
#include "platform/presenter.h"

namespace nesu {

uint32_t SystemCursorFlag = 1;

}  // namespace nesu

namespace nesu::DxDraw {

namespace {

constexpr int32_t kDirtyListCapacity = 500;

platform::PixelView ViewOf(const DxSurface& s) {
    platform::PixelView v;
    if (!s.HasPixels()) return v;
    v.origin = s.GetPixelAddress(0, 0);
    v.pitch = s.GetPitch();
    v.width = s.GetWidth();
    v.height = s.GetRowCount();
    return v;
}

}  // namespace

// ---- DxScreenSurface ----

DxScreenSurface::DxScreenSurface(DxSurface* cursorSource, const TEXANIM* cursorFrame)
    : m_pCursorSource(cursorSource), m_pDirty(std::make_unique<DirtyRectList>(kDirtyListCapacity)) {
    if (cursorSource) {
        m_pCursor = new DxSprite(cursorSource, cursorFrame, 0);
        m_pCursor->m_Blt.flags = BLT_ALPHA;
        SystemCursorFlag = 0;
    } else {
        SystemCursorFlag = 1;
    }
    SetPos(0, 0);
}

DxScreenSurface::~DxScreenSurface() {
    if (m_pBackBuffer) m_pBackBuffer->Release();
    m_pBackBuffer = nullptr;
    if (m_pCursor) m_pCursor->Destroy();
    m_pCursor = nullptr;
    m_pDirty.reset();
}

int DxScreenSurface::CreateBackBuffer(int width, int height) {
    if (!m_pBackBuffer) return 0;
    m_pBackBuffer->Create(width, height);
    m_rcScreen = {0, 0, width, height};
    return 0;
}

void DxScreenSurface::FlushDirty(platform::Presenter* window, bool full, DRAWCONTEXT* ctx, bool copy) {
    if (!m_pBackBuffer) return;
    auto* target = static_cast<DxSurface32*>(m_pBackBuffer);
    DRAWCONTEXT local;
    if (!ctx) {
        local.target = target;
        ctx = &local;
    }
    if (full) {
        // The entries gathered so far can go, as the whole screen covers them.
        m_pDirty->Reset(m_nListMode);
        RECT all{0, 0, m_rcScreen.right, m_rcScreen.bottom};
        m_pDirty->Add(&all);
    }
    OnMessage(VIEWMSG_COLLECTDIRTY, reinterpret_cast<ViewWord>(static_cast<DxScreenSurface*>(this)),
              reinterpret_cast<ViewWord>(m_pDirty.get()));
    const int32_t count = m_pDirty->count();
    RECT* entries = m_pDirty->rects();
    for (int32_t i = 0; i < count; ++i) {
        RECT& e = entries[i];
        // Views may reach past the screen: on 640x480, (-10,470,30,500) becomes (0,470,30,480).
        // Entries wholly outside, or emptied by the list, are skipped.
        e = IntersectRects(e, m_rcScreen);
        if (IsRectEmpty(e)) continue;
        ctx->clip = e;
        target->Fill(&e, 0, 0);
        // Named with its class because the virtual Draw is the frame presentation, which calls
        // FlushDirty and would recurse without end.
        DrawGroup::Draw(ctx);
        if (copy && window) window->Present(ViewOf(*m_pBackBuffer), e);
    }
}

uint32_t DxScreenSurface::OnMessage(uint32_t msg, ViewWord a, ViewWord b) {
    switch (msg) {
        case VIEWMSG_ADDDIRTYRECT:
            m_pDirty->Add(reinterpret_cast<const RECT*>(a));
            return 1;
        case VIEWMSG_PAINT:
            if (m_pDirty) {
                m_pDirty->Add(reinterpret_cast<const RECT*>(a));
                FlushDirty(reinterpret_cast<platform::Presenter*>(b), false, nullptr, true);
            }
            return 1;
        default:
            return DxDrawGroup::OnMessage(msg, a, b);
    }
}

// ---- DxScreenSurface32 ----

DxScreenSurface32::DxScreenSurface32(DxSurface* cursorSource, const TEXANIM* cursorFrame)
    : DxScreenSurface(cursorSource, cursorFrame) {}

int DxScreenSurface32::CreateBackBuffer(int width, int height) {
    if (m_pBackBuffer) m_pBackBuffer->Release();
    m_pBackBuffer = CreateSurface(32);
    m_pBackBuffer->Create(width, height);
    m_rcScreen = {0, 0, width, height};
    return 0;
}

DxSurface* DxScreenSurface32::CaptureScreen() {
    return m_pBackBuffer ? m_pBackBuffer->Clone(2, nullptr) : nullptr;
}

void DxScreenSurface32::Draw(DRAWCONTEXT* ctx) {
    if (m_nSkipCounter == 0) {
        // A copy, so the target and the clip set for each entry do not change the caller's
        // context.
        DRAWCONTEXT local = ctx ? *ctx : DRAWCONTEXT{};
        local.target = static_cast<DxSurface32*>(m_pBackBuffer);
        bool present = !local.display || local.display->m_bPresent != 0;
        FlushDirty(local.window, false, &local, present);
        OnMessage(VIEWMSG_ENDFRAME, 0, 0);
        // Reset after the flush and not before it, because rectangles reported since the last
        // presented frame, such as those of detached views, are waiting in the list.
        m_pDirty->Reset(m_nListMode);
    }
    // With a reload of 2 the counter runs 0, 2, 1, 0, so one frame in three is presented; with 0
    // every frame is. Testing for 0 first keeps the unsigned counter from wrapping.
    if (m_nSkipCounter != 0)
        --m_nSkipCounter;
    else
        m_nSkipCounter = m_nSkipReload;
}

}  // namespace nesu::DxDraw
