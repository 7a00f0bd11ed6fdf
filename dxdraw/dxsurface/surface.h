// Drawing surfaces: 32-bit images that are reference counted and serve as
// the source and target of blits.
//
// Pixels are bytes blue, green, red, transparency (0 opaque, 255
// invisible). Rows are stored bottom-up; coordinates count from the top-left
// pixel. Rectangles are {left, top, right, bottom}, right and bottom
// exclusive. A surface whose pixels could not be made (see Create) draws
// nothing and is drawn by nothing.
#pragma once

#include <cstdint>

#include "dxdraw/dxsurface/blit_param.h"
#include "dxdraw/dxsurface/texanim.h"
#include "dxdraw/image/image.h"
#include "dxdraw/rect_ops.h"
#include "lib/geometry.h"

namespace nesu::DxDraw {

class TextContext;

class DxSurface : public DxImage {
public:
    explicit DxSurface(uint32_t depth) : DxImage(depth) {}
    ~DxSurface() override = default;

    // Makes the pixels and sets the clip rectangle to the whole surface.
    // 0 when the pixels could not be made (the clip rectangle stays empty).
    int Create(int width, int height) override;
    int CreateForOverwrite(int width, int height) override;

    virtual uint32_t AddRef();
    // Count - 1; at 0 the surface deletes itself. A count of 0 stays 0.
    virtual uint32_t Release();
    // Mode 0: this surface with one more reference; 1: a new surface of the
    // same size, all pixels zero (opaque black); 2: a new surface holding a
    // copy of `area` (the whole surface when null), transparency bytes
    // included. Null for other modes or when the copy cannot be made. The
    // caller owns one reference of the result.
    virtual DxSurface* Clone(int mode, const RECT* area);

    virtual int BltSprite(int x, int y, DxSurface* source, const TEXANIM* frame, const RECT* clip,
                          const BLTPARAM* param) = 0;
    virtual int Blt(int x, int y, DxSurface* source, const RECT* source_area, const RECT* clip,
                    const BLTPARAM* param) = 0;
    virtual int BltQuad(const int16_t target[8], DxSurface* source, const int16_t source_points[8], const RECT* clip,
                        const BLTPARAM* param) = 0;
    virtual int BltTriangle(const int16_t target[6], DxSurface* source, const int16_t source_points[6],
                            const RECT* clip, const BLTPARAM* param) = 0;
    virtual void Stretch(const RECT* target, DxSurface* source, const RECT* source_area);
    virtual void FillXYWH(int x, int y, int width, int height, uint32_t color, int opacity) = 0;
    virtual void Fill(const RECT* area, uint32_t color, int opacity) = 0;
    virtual void SetAlpha(const RECT* area, int opacity) = 0;
    // Lays out and draws one character of the text record (see
    // dxdraw/text/text_context.h). The base draws nothing and answers 0.
    virtual int PutChar(TextContext* text, uint32_t c);

    // Adds `area` to the update rectangle and keeps it inside the clip
    // rectangle; null makes the whole surface the update rectangle.
    void AddUpdateRect(const RECT* area) {
        update_ = area ? IntersectRects(UnionRects(update_, *area), clip_) : GetBounds();
    }

    uint32_t GetRefCount() const { return ref_count_; }
    // The area blits may write when they are given no clip.
    const RECT& GetClipRect() const { return clip_; }
    void SetClipRect(const RECT& r) { clip_ = r; }
    // The union of what drawing changed since it was last reset.
    const RECT& GetUpdateRect() const { return update_; }
    void SetUpdateRect(const RECT& r) { update_ = r; }
    RECT GetBounds() const { return {0, 0, HasPixels() ? GetWidth() : 0, GetRowCount()}; }

private:
    // The clip rectangle after the pixels were made (`made`) or not.
    int TakeNewPixels(int made);

    uint32_t ref_count_ = 1;
    RECT clip_{};
    RECT update_{};
};

class DxSurface32 : public DxSurface {
public:
    DxSurface32() : DxSurface(32) {}

    // Blt at the frame's hot spot: the frame's source rectangle drawn with
    // its hot spot at (x, y).
    int BltSprite(int x, int y, DxSurface* source, const TEXANIM* frame, const RECT* clip,
                  const BLTPARAM* param) override;
    // Draws `source_area` of the source (its clip rectangle when null) with
    // its top-left corner at (x, y) through the kernel `param` chooses (a
    // plain copy when null), clipped to `clip` (this surface's clip
    // rectangle when null) and to this surface. 0 when nothing could be
    // drawn for a reason of the source or the parameters, 1 otherwise.
    int Blt(int x, int y, DxSurface* source, const RECT* source_area, const RECT* clip, const BLTPARAM* param) override;
    // Textured quadrilateral and triangle through the plain kernels.
    int BltQuad(const int16_t target[8], DxSurface* source, const int16_t source_points[8], const RECT* clip,
                const BLTPARAM* param) override;
    int BltTriangle(const int16_t target[6], DxSurface* source, const int16_t source_points[6], const RECT* clip,
                    const BLTPARAM* param) override;
    // Resizes `source_area` of the source into `target` of this surface:
    // shrinking averages, enlarging repeats whole source pixels.
    void Stretch(const RECT* target, DxSurface* source, const RECT* source_area) override;
    void FillXYWH(int x, int y, int width, int height, uint32_t color, int opacity) override;
    // Sets the pixels of `area` (the whole surface when null) to `color`
    // (0xRRGGBB) with the transparency 255 - (opacity AND 255).
    void Fill(const RECT* area, uint32_t color, int opacity) override;
    // ORs 255 - opacity into the transparency byte of every pixel of `area`.
    void SetAlpha(const RECT* area, int opacity) override;
    // Measures the character, wraps and scrolls the record's box as needed
    // and draws the character with its shadow, outline and bold copies at
    // the cursor, which it advances. 1 when the character was handled, 0
    // when nothing could be drawn (no pixels, no font, a refused record).
    int PutChar(TextContext* text, uint32_t c) override;

private:
    int PutCharCell(TextContext& t, uint32_t c, const SIZE& size);
};

// 32 makes a DxSurface32 (one reference, no pixels yet); 16 is reported as
// a failed assertion; every depth gives null but 32.
DxSurface* CreateSurface(int bits_per_pixel);

}  // namespace nesu::DxDraw
