#include "dxdraw/dxsurface/surface.h"

#include <algorithm>

#include "dxdraw/dxsurface/kernel.h"
#include "dxdraw/dxsurface/library_init.h"
#include "dxdraw/rect_ops.h"
#include "lib/debug.h"

namespace nesu::DxDraw {

namespace {

// Bit 17 of the flags means nothing to Blt and is cleared before the kernel.
constexpr uint32_t kBltIgnoredBit = 0x20000;

// The area of `r` inside the surface (its clip for a null area).
RECT AreaOrWhole(const DxSurface& s, const RECT* r) { return r ? IntersectRects(*r, s.GetBounds()) : s.GetBounds(); }

}  // namespace

int DxSurface::Create(int width, int height) { return TakeNewPixels(DxImage::Create(width, height)); }

int DxSurface::CreateForOverwrite(int width, int height) {
    return TakeNewPixels(DxImage::CreateForOverwrite(width, height));
}

int DxSurface::TakeNewPixels(int made) {
    if (!made) {
        clip_ = RECT{};
        return 0;
    }
    clip_ = RECT{0, 0, GetWidth(), GetRowCount()};
    return 1;
}

uint32_t DxSurface::AddRef() { return ++ref_count_; }

uint32_t DxSurface::Release() {
    if (ref_count_ == 0) return 0;
    if (--ref_count_ == 0) {
        delete this;
        return 0;
    }
    return ref_count_;
}

DxSurface* DxSurface::Clone(int mode, const RECT* area) {
    if (mode == 0) {
        AddRef();
        return this;
    }
    if ((mode != 1 && mode != 2) || !HasPixels()) return nullptr;
    const RECT whole = GetBounds();
    const RECT part = (mode == 2 && area) ? *area : whole;
    DxSurface* copy = CreateSurface(static_cast<int>(GetDepth()));
    if (!copy) return nullptr;
    if (!copy->Create(static_cast<int>(RectWidth(part)), static_cast<int>(RectHeight(part)))) {
        copy->Release();
        return nullptr;
    }
    if (mode == 2) copy->Blt(0, 0, this, &part, nullptr, nullptr);
    return copy;
}

void DxSurface::Stretch(const RECT*, DxSurface*, const RECT*) {}

void DxSurface::AddUpdateRect(const RECT* area) {
    if (!area) {
        update_ = GetBounds();
        return;
    }
    update_ = IntersectRects(UnionRects(update_, *area), clip_);
}

int DxSurface32::BltSprite(int x, int y, DxSurface* source, const TEXANIM* frame, const RECT* clip,
                           const BLTPARAM* param) {
    if (!frame) return 0;
    const RECT area{frame->left, frame->top, frame->right, frame->bottom};
    return Blt(x - frame->hot_x, y - frame->hot_y, source, &area, clip, param);
}

int DxSurface32::Blt(int x, int y, DxSurface* source, const RECT* source_area, const RECT* clip,
                     const BLTPARAM* param) {
    // 1. A source with pixels, and a target with pixels to draw into.
    if (!source || !source->HasPixels() || !HasPixels()) return 0;

    // 2. The source area must meet the source; the part of it outside the
    // source is cut off, and the target origin moves with its left and top.
    const RECT asked = source_area ? *source_area : source->GetClipRect();
    if (IsRectEmpty(IntersectRects(asked, source->GetClipRect()))) return 0;
    const RECT area = IntersectRects(asked, source->GetBounds());
    if (IsRectEmpty(area)) return 0;
    const int64_t ox = int64_t{x} + (area.left - int64_t{asked.left});
    const int64_t oy = int64_t{y} + (area.top - int64_t{asked.top});

    // 3. The target rectangle, inside the clip and inside this surface.
    const RECT limit = IntersectRects(clip ? *clip : GetClipRect(), GetBounds());
    const RECT target = IntersectRects(RectFromXYWH(ox, oy, RectWidth(area), RectHeight(area)), limit);
    if (IsRectEmpty(target)) return 1;

    // 4. The source pixel that lands on the target's top-left corner.
    const int sx = static_cast<int>(area.left + (target.left - ox));
    const int sy = static_cast<int>(area.top + (target.top - oy));

    // 5. The working parameters.
    BLTPARAM work = param ? *param : BLTPARAM{};
    work.flags &= ~kBltIgnoredBit;
    work.color |= 0xFF000000u;
    if (!(work.flags & BLT_COLOR)) work.color = 0xFFFFFFFFu;

    // 6.
    const int width = static_cast<int>(RectWidth(target));
    const int height = static_cast<int>(RectHeight(target));
    if (width < 1 || height < 1) return 1;

    // 7. Constant opacity 0 draws nothing, 256 is a copy.
    uint32_t index = work.flags & BLT_INDEXMASK;
    if (index == 2 && !(work.flags & BLT_KEEPOPACITY)) {
        if (work.level == 0) return 1;
        if (work.level == 256) index = 0;
    }
    if (index >= 64) return 0;

    // 8. Ops 5 and 6 read a mask that must cover the source rectangle.
    const uint8_t* mask = nullptr;
    ptrdiff_t mask_pitch = 0;
    const uint32_t op = index & 15;
    if (op == 5 || op == 6) {
        DxSurface* m = work.mask;
        if (!m || !m->HasPixels() || m->GetBitCount() != 32 || sx + width > m->GetWidth() ||
            sy + height > m->GetRowCount())
            return 0;
        mask = m->GetPixelAddress(sx, sy);
        mask_pitch = m->GetPitch();
    }

    // 9. The kernel: MMX for the even part of each row, plain for an odd
    // last column; the plain table alone without MMX.
    uint8_t* dst = GetPixelAddress(target.left, target.top);
    const uint8_t* src = source->GetPixelAddress(sx, sy);
    const ptrdiff_t dst_pitch = GetPitch();
    const ptrdiff_t src_pitch = source->GetPitch();
    const BltKernel plain = PlainKernelTable().entry[index];
    const BltKernel mmx = MmxKernelTable().entry[index];
    if (IsMmxInUse() && mmx) {
        const int even = width & ~1;
        if (even >= 2) mmx(dst, src, mask, even, &work, dst_pitch, src_pitch, mask_pitch, height);
        if ((width & 1) && plain) {
            plain(dst + 4 * even, src + 4 * even, mask ? mask + 4 * even : nullptr, 1, &work, dst_pitch, src_pitch,
                  mask_pitch, height);
        }
    } else if (plain) {
        plain(dst, src, mask, width, &work, dst_pitch, src_pitch, mask_pitch, height);
    } else {
        return 0;
    }

    // 10.
    AddUpdateRect(&target);
    return 1;
}

void DxSurface32::FillXYWH(int x, int y, int width, int height, uint32_t color, int opacity) {
    const RECT area = RectFromXYWH(x, y, width, height);
    Fill(&area, color, opacity);
}

void DxSurface32::Fill(const RECT* area, uint32_t color, int opacity) {
    if (!HasPixels()) return;
    const RECT r = AreaOrWhole(*this, area);
    if (IsRectEmpty(r)) return;
    const uint32_t pixel = (color & 0xFFFFFFu) | static_cast<uint32_t>(255 - (opacity & 255)) << 24;
    const auto count = static_cast<size_t>(r.right - r.left);
    for (int y = r.top; y < r.bottom; ++y) {
        auto* p = reinterpret_cast<uint32_t*>(GetPixelAddress(r.left, y));
        std::fill_n(p, count, pixel);
    }
    AddUpdateRect(area ? &r : nullptr);
}

void DxSurface32::SetAlpha(const RECT* area, int opacity) {
    if (!HasPixels()) return;
    const RECT r = AreaOrWhole(*this, area);
    if (IsRectEmpty(r)) return;
    const uint8_t bits = static_cast<uint8_t>(255 - opacity);
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* p = GetPixelAddress(r.left, y);
        for (int x = r.left; x < r.right; ++x, p += 4) p[3] |= bits;
    }
    AddUpdateRect(area ? &r : nullptr);
}

DxSurface* CreateSurface(int bits_per_pixel) {
    NESU_ASSERT_TEXT(bits_per_pixel != 16, u"bpp != 16", u"dxdraw/dxsurface", 1301);
    if (bits_per_pixel == 32) return new DxSurface32();
    return nullptr;
}

}  // namespace nesu::DxDraw
