/*
 * Tracks which parts of the screen the views have changed. Position, visibility and attachment
 * changes set dirty bits on single views, and groups forward them to their children. A collect
 * message then gathers the old and new rectangles of the dirty views, and an end-of-frame message
 * makes the new rectangle the old one, so it has to follow the collect.
 */
#include "dxdraw/dxdraw/dx_draw_view.h"

#include "dxdraw/rect_ops.h"

namespace nesu::DxDraw {

// ---- DxDrawView ----

DxDrawView::~DxDrawView() {
    // Done here because the object is still a DxDrawView: virtual calls made while detaching reach
    // this class's OnMessage, which they no longer would from a base destructor.
    if (m_pParent) ssView::Detach();
}

void DxDrawView::SetPos(const POINT* p) { SetPos(static_cast<float>(p->x), static_cast<float>(p->y)); }

void DxDrawView::SetPos(int x, int y) {
    DrawView::SetPos(x, y);
    Invalidate(DIRTY_MOVED);
}

void DxDrawView::SetPos(float x, float y) {
    DrawView::SetPos(x, y);
    Invalidate(DIRTY_MOVED);
}

void DxDrawView::GetPosRect(RECT* r) {
    int32_t x = TruncToInt32(m_vPos.x), y = TruncToInt32(m_vPos.y);
    *r = {x, y, x, y};
}

void DxDrawView::GetScreenRect(DxScreenSurface* /*screen*/, RECT* /*r*/) {}

uint32_t DxDrawView::OnMessage(uint32_t msg, ViewWord a, ViewWord b) {
    switch (msg) {
        case VIEWMSG_COLLECTDIRTY: {
            auto* list = reinterpret_cast<DirtyRectList*>(b);
            if (!IsRectEmpty(m_rcPrevious) && m_nDirty) list->Add(&m_rcPrevious);
            ResetTransform();
            // Cleared first because GetScreenRect may leave it untouched. It is computed for clean
            // views too, since the end of the frame copies it into m_rcPrevious.
            m_rcCurrent = RECT{};
            GetScreenRect(reinterpret_cast<DxScreenSurface*>(a), &m_rcCurrent);
            if (!IsRectEmpty(m_rcCurrent) && m_nDirty) list->Add(&m_rcCurrent);
            return 1;
        }
        case VIEWMSG_ENDFRAME:
            // Until this message the old rectangle and the flags stay, so a collect for an
            // immediate repaint does not use up the report for the next frame.
            m_rcPrevious = m_rcCurrent;
            m_nDirty = 0;
            return 1;
        case VIEWMSG_INVALIDATE:
            Invalidate(static_cast<uint32_t>(a));
            return 1;
        case VIEWMSG_ATTACHED:
            Invalidate(DIRTY_CHANGED);
            return 1;
        case VIEWMSG_DETACHING:
            // The area the view leaves is redrawn at the next presented frame.
            if (!IsRectEmpty(m_rcPrevious) && m_pParent)
                m_pParent->OnMessage(VIEWMSG_ADDDIRTYRECT, reinterpret_cast<ViewWord>(&m_rcPrevious), 0);
            return 1;
        default:
            return DrawView::OnMessage(msg, a, b);
    }
}

void DxDrawView::SetFlags(uint16_t mask, bool on) {
    ssView::SetFlags(mask, on);
    if (mask == VIEW_SHOWN) Invalidate(DIRTY_CHANGED);
}

// ---- DxDrawGroup ----

DxDrawGroup::~DxDrawGroup() {
    if (m_pParent || m_pNewest) ssGroup::Detach();
}

void DxDrawGroup::SetPos(const POINT* p) { SetPos(static_cast<float>(p->x), static_cast<float>(p->y)); }

void DxDrawGroup::SetPos(int x, int y) {
    DrawView::SetPos(x, y);
    // Moving a group moves what its children show, so each of them is marked to report its old and
    // new area.
    OnMessage(VIEWMSG_INVALIDATE, DIRTY_MOVED, 0);
}

void DxDrawGroup::SetPos(float x, float y) {
    DrawView::SetPos(x, y);
    OnMessage(VIEWMSG_INVALIDATE, DIRTY_MOVED, 0);
}

uint32_t DxDrawGroup::OnMessage(uint32_t msg, ViewWord a, ViewWord b) {
    switch (msg) {
        case VIEWMSG_GETTRANSFORM:  // asked by every child on every pass
            return AnswerGetTransform(a, b);
        case VIEWMSG_COLLECTDIRTY: {
            // No shown test: the children of a hidden group still report,
            // so the area it leaves is repainted.
            ResetTransform();
            AccumulateTransform(&m_Transform);
            // The shared matrix is saved before this group's transform is applied and restored
            // after the walk. Without the matching pop, the views visited after this group would
            // be placed with its transform.
            MatrixStack_Push(&CurrentMatrix);
            ApplyTransform(&CurrentMatrix);
            {
                ChildWalk walk(this);
                while (ssView* v = walk.Next()) v->OnMessage(msg, a, b);
            }
            MatrixStack_Pop(&CurrentMatrix);
            return 1;
        }
        case VIEWMSG_ENDFRAME: {
            ChildWalk walk(this);
            while (ssView* v = walk.Next()) v->OnMessage(msg, 0, 0);
            return 1;
        }
        case VIEWMSG_INVALIDATE: {
            ChildWalk walk(this);
            while (ssView* v = walk.Next()) v->OnMessage(msg, a, 0);
            return 1;
        }
        case VIEWMSG_ADDDIRTYRECT:
            // Climbs from group to group until the screen takes it; in a tree that hangs under no
            // screen the rectangle is dropped.
            if (m_pParent) m_pParent->OnMessage(msg, a, b);
            return 1;
        default:
            return DrawGroup::OnMessage(msg, a, b);
    }
}

void DxDrawGroup::SetFlags(uint16_t mask, bool on) {
    ssView::SetFlags(mask, on);
    if (mask == VIEW_SHOWN) OnMessage(VIEWMSG_INVALIDATE, DIRTY_CHANGED, 0);
}

}  // namespace nesu::DxDraw
