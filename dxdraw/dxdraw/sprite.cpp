/*
 * Sprites reach the screen in two steps that share m_rcCurrent. Collecting dirty areas recomputes
 * that rectangle from position, matrix and hot spot; drawing then blits there without recomputing
 * it, so a move shows only after a collect. Ending the frame saves it as the previous rectangle,
 * which the next collect of a changed sprite reports so that the place it left is redrawn. The
 * surface sprite is its own source, so its lifetime hangs on the reference count.
 */
#include "dxdraw/dxdraw/sprite.h"

#include "dxdraw/dxdraw/draw_context.h"
#include "dxdraw/rect_ops.h"

namespace nesu::DxDraw {

// ---- DxSprite ----

DxSprite::DxSprite(DxSurface* source, const TEXANIM* frame, uint32_t bltFlags) : m_pSource(source) {
    if (frame)
        m_Frame = *frame;
    else if (source)
        m_Frame = FrameOf(source);
    m_Blt.flags = bltFlags;
    m_Blt.level = 32;
    m_Blt.mask = nullptr;
    // Leaves DIRTY_MOVED set, so a new sprite is reported at its first collect.
    SetPos(0, 0);
}

DxSprite::~DxSprite() {
    if (m_bOwnsSource && m_pSource) m_pSource->Release();
}

TEXANIM DxSprite::FrameOf(const DxSurface* s) const {
    TEXANIM f;
    f.width = static_cast<uint16_t>(s->GetWidth());
    f.height = static_cast<uint16_t>(s->GetRowCount());
    f.right = s->GetWidth();
    f.bottom = s->GetRowCount();
    return f;
}

void DxSprite::SetSurface(DxSurface* source) {
    if (m_bOwnsSource && m_pSource) m_pSource->Release();
    m_pSource = source;
    Invalidate(DIRTY_CHANGED);
    m_bOwnsSource = 0;
}

void DxSprite::SetSpriteInfo(const TEXANIM* frame) {
    if (frame)
        m_Frame = *frame;
    else if (m_pSource)
        m_Frame = FrameOf(m_pSource);
    else
        return;
    OnMessage(VIEWMSG_INVALIDATE, DIRTY_CHANGED, 0);
}

void DxSprite::GetSpriteInfo(TEXANIM* frame) const {
    if (frame) *frame = m_Frame;
}

void DxSprite::GetScreenRect(DxScreenSurface* /*screen*/, RECT* r) {
    if (!IsShown()) return;
    int16_t p[2];
    Matrix_TransformPoint(m_pMatrix, m_vPos, p);
    // 16-bit arithmetic: a frame of 32768 or more counts as negative and
    // gives an empty rectangle.
    int32_t left = static_cast<int16_t>(p[0] - m_Frame.hot_x);
    int32_t top = static_cast<int16_t>(p[1] - m_Frame.hot_y);
    *r = {left, top, left + static_cast<int16_t>(m_Frame.width), top + static_cast<int16_t>(m_Frame.height)};
}

void DxSprite::Draw(DRAWCONTEXT* ctx) {
    if (!IsShown() || !m_pSource || !ctx || !ctx->target) return;
    RECT clip = IntersectRects(m_rcCurrent, ctx->clip);
    if (IsRectEmpty(clip)) return;
    RECT area{m_Frame.left, m_Frame.top, m_Frame.right, m_Frame.bottom};
    ctx->target->Blt(m_rcCurrent.left, m_rcCurrent.top, m_pSource, &area, &clip, &m_Blt);
}

void DxSprite::AddDirty(DirtyRectList* list, const RECT& r) const {
    // Any flag besides DIRTY_SOURCE means the whole rectangle may look different, so the shortcut
    // applies only when that flag stands alone.
    if (m_nDirty != DIRTY_SOURCE || !m_pSource) {
        list->Add(&r);
        return;
    }
    RECT area{m_Frame.left, m_Frame.top, m_Frame.right, m_Frame.bottom};
    RECT part = IntersectRects(area, m_pSource->GetUpdateRect());
    if (IsRectEmpty(part)) return;
    // Moves the changed part from source to screen coordinates: with the frame's left at 32 and
    // r.left at 100, dx is 68, and changed columns 40 to 48 become 108 to 116.
    int32_t dx = WrapSub(r.left, area.left), dy = WrapSub(r.top, area.top);
    RECT shifted{WrapAdd(part.left, dx), WrapAdd(part.top, dy), WrapAdd(part.right, dx), WrapAdd(part.bottom, dy)};
    list->Add(&shifted);
}

uint32_t DxSprite::OnMessage(uint32_t msg, ViewWord a, ViewWord b) {
    switch (msg) {
        case VIEWMSG_COLLECTDIRTY: {
            auto* list = reinterpret_cast<DirtyRectList*>(b);
            // The update rectangle is only read here and cleared at the end of the frame, so
            // sprites sharing a source can each see the change while collecting.
            if (m_pSource && !IsRectEmpty(m_pSource->GetUpdateRect())) m_nDirty |= DIRTY_SOURCE;
            if (m_nDirty && !IsRectEmpty(m_rcPrevious)) AddDirty(list, m_rcPrevious);
            ResetTransform();
            // GetScreenRect leaves the rectangle alone for a hidden sprite, so without this reset
            // the old area would count as still covered.
            m_rcCurrent = RECT{};
            GetScreenRect(reinterpret_cast<DxScreenSurface*>(a), &m_rcCurrent);
            if (m_nDirty && !IsRectEmpty(m_rcCurrent)) AddDirty(list, m_rcCurrent);
            return 1;
        }
        case VIEWMSG_ENDFRAME:
            m_rcPrevious = m_rcCurrent;
            m_nDirty = 0;
            if (m_pSource) m_pSource->SetUpdateRect(RECT{});
            return 1;
        case VIEWMSG_HITTEST: {
            if (!IsShown() || !m_pSource) return 0;
            POINT* p = reinterpret_cast<POINT*>(a);
            const POINT saved = *p;
            p->x = WrapSub(p->x, TruncToInt32(static_cast<float>(m_Frame.hot_x) + m_vPos.x));
            p->y = WrapSub(p->y, TruncToInt32(static_cast<float>(m_Frame.hot_y) + m_vPos.y));
            RECT r{};
            GetScreenRect(nullptr, &r);
            // The last pixel is inclusive: a width of 10 accepts 0 to 9, and an empty rectangle
            // gives -1 and accepts nothing.
            if (p->x >= 0 && p->y >= 0 && static_cast<int64_t>(p->x) <= static_cast<int64_t>(r.right) - r.left - 1 &&
                static_cast<int64_t>(p->y) <= static_cast<int64_t>(r.bottom) - r.top - 1) {
                *reinterpret_cast<DxSprite**>(b) = this;
                return 1;
            }
            *p = saved;
            return 0;
        }
        default:
            return DxDrawView::OnMessage(msg, a, b);
    }
}

// ---- DxSurfaceSprite32 ----

DxSurfaceSprite32::DxSurfaceSprite32(int width, int height) : DxSprite(nullptr, nullptr, 0) {
    DxSurface32::CreateForOverwrite(width, height);  // the fill covers every pixel
    Fill(nullptr, 0, 0);
    m_Frame = TEXANIM{};
    m_Frame.width = static_cast<uint16_t>(width);
    m_Frame.height = static_cast<uint16_t>(height);
    m_Frame.right = width;
    m_Frame.bottom = height;
    // Ownership stays off, since the destructor would otherwise release the very object being
    // destroyed.
    m_pSource = this;
    AddUpdateRect(nullptr);
}

uint32_t DxSurfaceSprite32::Release() {
    m_bOwnsSource = 0;
    if (GetRefCount() < 2) {
        // Named with its class because the overridden Destroy leads back to Release and would
        // recurse.
        ssView::Destroy();
        return 0;
    }
    ssView::Detach();
    return DxSurface32::Release();
}

int DxSurfaceSprite32::Destroy() { return static_cast<int>(Release()); }

}  // namespace nesu::DxDraw
