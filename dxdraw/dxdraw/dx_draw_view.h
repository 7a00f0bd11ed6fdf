// Drawing views with redraw bookkeeping.
//
// Every DxDrawView keeps dirty flags, the screen rectangle it covered when
// the last frame was presented and the one it covers now. Once per presented
// frame the screen sends VIEWMSG_COLLECTDIRTY down the tree (each dirty view
// adds its old and new rectangles to the dirty list), redraws that area and
// sends VIEWMSG_ENDFRAME (current becomes previous, flags clear). A
// DxDrawGroup keeps no dirty state: it passes the redraw messages to its
// children and passes dirty rectangles up towards the screen.
#pragma once

#include <cstdint>

#include "dxdraw/dxdraw/dirty_rect_list.h"
#include "dxdraw/view/draw_view.h"

namespace nesu::DxDraw {

class DxScreenSurface;

inline constexpr uint32_t DIRTY_MOVED = 1;    // the position changed
inline constexpr uint32_t DIRTY_SOURCE = 8;   // the source picture changed
inline constexpr uint32_t DIRTY_CHANGED = 16;  // shown, hidden, attached or new content

class DxDrawView : public DrawView {
public:
    DxDrawView() = default;
    // A view deleted while linked is detached first, so its area is redrawn.
    ~DxDrawView() override;

    // As DrawView::SetPos, then Invalidate(DIRTY_MOVED).
    void SetPos(const POINT* p) override;
    void SetPos(int x, int y) override;
    void SetPos(float x, float y) override;
    // An empty rectangle at the truncated position.
    virtual void GetPosRect(RECT* r);
    // The rectangle the view covers on that screen; a plain drawing view
    // draws nothing and leaves r unchanged.
    virtual void GetScreenRect(DxScreenSurface* screen, RECT* r);
    // dirty flags |= flags.
    virtual void Invalidate(uint32_t flags) { m_nDirty |= flags; }

    uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override;
    // A mask of exactly VIEW_SHOWN flags DIRTY_CHANGED, changed or not.
    void SetFlags(uint16_t mask, bool on) override;

    uint32_t m_nDirty = 0;
    RECT m_rcPrevious;  // where the view was at the last VIEWMSG_ENDFRAME
    RECT m_rcCurrent;   // where it is by the last VIEWMSG_COLLECTDIRTY
};

class DxDrawGroup : public DrawGroup {
public:
    DxDrawGroup() = default;
    // A group deleted while it has children or a parent is detached first
    // (its children destroyed with their dirty reports).
    ~DxDrawGroup() override;

    // As DrawView::SetPos, then VIEWMSG_INVALIDATE(DIRTY_MOVED) to itself.
    void SetPos(const POINT* p) override;
    void SetPos(int x, int y) override;
    void SetPos(float x, float y) override;

    uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override;
    // A mask of exactly VIEW_SHOWN flags every view below DIRTY_CHANGED.
    void SetFlags(uint16_t mask, bool on) override;
};

}  // namespace nesu::DxDraw
