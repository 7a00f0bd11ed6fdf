// Sprites: the views that put pixels on the screen.
//
// A DxSprite shows an area of a surface (its frame) at its position in the
// tree, by a blit through the kernel its blit parameters select. Only the
// position goes through the matrices of the groups above: frames are never
// scaled or rotated on screen. A sprite draws at the rectangle the last
// dirty-rectangle pass computed for it.
//
// A DxSurfaceSprite32 is at the same time its own 32-bit surface, so code
// can draw into it; it is reference counted, and destroying it as a view
// only detaches it while someone else still holds a reference.
#pragma once

#include <cstdint>

#include "dxdraw/dxdraw/dx_draw_view.h"
#include "dxdraw/dxsurface/blit_param.h"
#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/dxsurface/texanim.h"
#include "lib/smart_ptr.h"

namespace nesu::DxDraw {

class DxSprite : public DxDrawView {
public:
    // Without a frame but with a source, the frame is the whole source. The
    // blit level starts at 32 and the mask at none.
    DxSprite(DxSurface* source, const TEXANIM* frame, uint32_t bltFlags);
    // Releases the source when the sprite owns it.
    ~DxSprite() override;

    // Replaces the source (releasing an owned one) and flags the change;
    // the frame stays and the new source is not owned.
    void SetSurface(DxSurface* source);
    // Copies the frame and flags the change; null derives the frame from
    // the source, or does nothing without one.
    void SetSpriteInfo(const TEXANIM* frame);
    void GetSpriteInfo(TEXANIM* frame) const;
    DxSurface* GetSurface() const { return m_pSource; }
    // From now on the sprite releases its source when the source is
    // replaced and when the sprite is destroyed.
    void SetOwnsSurface(bool owns) { m_bOwnsSource = owns ? 1 : 0; }
    bool OwnsSurface() const { return m_bOwnsSource != 0; }

    // (position through the current matrix) - hot spot, in 16 bits and
    // sign-extended, plus the frame's size taken as signed 16-bit values;
    // r unchanged when hidden.
    void GetScreenRect(DxScreenSurface* screen, RECT* r) override;
    // Blits the frame at the current rectangle, clipped to the context's
    // clip; nothing when hidden, without a source or without a target.
    void Draw(DRAWCONTEXT* ctx) override;
    // Collect: a sprite whose only change is new pixels in its source adds
    // just the changed part of its frame. End of frame also clears the
    // source's update rectangle. Hit test: the sprite's own area.
    uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override;

    BLTPARAM m_Blt;  // changed directly to choose kernel, opacity, colour and mask

protected:
    TEXANIM FrameOf(const DxSurface* s) const;
    // Adds r (not empty, of a dirty sprite), or only the source's changed
    // part of it, to the list.
    void AddDirty(DirtyRectList* list, const RECT& r) const;

    DxSurface* m_pSource = nullptr;
    TEXANIM m_Frame;
    uint32_t m_bOwnsSource = 0;
};

class DxSurfaceSprite32 : public DxSprite, public DxSurface32 {
public:
    // A fully transparent w x h surface showing itself whole, flagged to be
    // redrawn whole.
    DxSurfaceSprite32(int width, int height);

    // Below two references: destroyed as a view (detached and deleted),
    // answering 0. Otherwise detached from its group, staying alive, and the
    // count goes down by one.
    uint32_t Release() override;
    // The same as Release.
    int Destroy() override;
};

}  // namespace nesu::DxDraw

namespace nesu {

// A sprite held by a SharedPtr or ScopedHolder with release_deleter leaves
// through its destroy slot: detached from its group, then deleted (a
// surface sprite that someone else still holds is only detached).
template <>
struct release_traits<DxDraw::DxSprite> {
    static void Release(DxDraw::DxSprite* p) { p->Destroy(); }
};

}  // namespace nesu
