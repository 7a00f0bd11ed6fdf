#include "dxdraw/dxsurface/surface.h"

#include <algorithm>

#include "dxdraw/dxsurface/kernel.h"
#include "dxdraw/dxsurface/kernel_switches.h"
#include "dxdraw/dxsurface/library_init.h"
#include "dxdraw/rect_ops.h"
#include "lib/debug.h"
#include "lib/report_sites.h"

namespace nesu::DxDraw {

namespace {

// Bit 17 of the flags means nothing to Blt and is cleared before the kernel.
constexpr uint32_t kBltIgnoredBit = 0x20000;

// The area of `r` inside the surface (its clip for a null area).
RECT AreaOrWhole(const DxSurface& s, const RECT* r) { return r ? IntersectRects(*r, s.GetBounds()) : s.GetBounds(); }

// The row step and the first byte of pixel (x, y) of a 32-bit surface, as
// the image lays its rows out (bottom-up for a positive header height),
// worked out here so that a blit pays no calls for them.
struct Rows32 {
    uint8_t* first;  // pixel (x, y)
    ptrdiff_t pitch;
};
Rows32 RowsAt(const DxSurface& s, int x, int y) {
    const auto row = static_cast<ptrdiff_t>(s.GetRowBytes());
    const bool bottom_up = s.GetHeight() >= 0;
    const ptrdiff_t stored = bottom_up ? s.GetRowCount() - 1 - y : y;
    return {s.GetPixels() + stored * row + 4 * static_cast<ptrdiff_t>(x), bottom_up ? -row : row};
}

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

    // 2. The source area must meet the source's clip rectangle; the part of
    // it outside the source is cut off, and the target origin moves with its
    // left and top. (The sums below are 64-bit, so no coordinate overflows.)
    const RECT& source_clip = source->GetClipRect();
    const RECT& asked = source_area ? *source_area : source_clip;
    if (std::max(asked.left, source_clip.left) >= std::min(asked.right, source_clip.right) ||
        std::max(asked.top, source_clip.top) >= std::min(asked.bottom, source_clip.bottom))
        return 0;
    const int64_t area_left = std::max(asked.left, 0), area_top = std::max(asked.top, 0);
    const int64_t area_right = std::min(asked.right, source->GetWidth());
    const int64_t area_bottom = std::min(asked.bottom, source->GetRowCount());
    if (area_left >= area_right || area_top >= area_bottom) return 0;
    const int64_t ox = int64_t{x} + (area_left - asked.left);
    const int64_t oy = int64_t{y} + (area_top - asked.top);

    // 3. The target rectangle, inside the clip and inside this surface.
    const RECT& limit = clip ? *clip : GetClipRect();
    const int64_t left = std::max({ox, int64_t{limit.left}, int64_t{0}});
    const int64_t top = std::max({oy, int64_t{limit.top}, int64_t{0}});
    const int64_t right = std::min({ox + (area_right - area_left), int64_t{limit.right}, int64_t{GetWidth()}});
    const int64_t bottom = std::min({oy + (area_bottom - area_top), int64_t{limit.bottom}, int64_t{GetRowCount()}});
    // 6. (with 3) An empty target draws nothing.
    if (left >= right || top >= bottom) return 1;
    const RECT target{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                      static_cast<int32_t>(bottom)};
    const int width = target.right - target.left;
    const int height = target.bottom - target.top;

    // 4. The source pixel that lands on the target's top-left corner.
    const int sx = static_cast<int>(area_left + (target.left - ox));
    const int sy = static_cast<int>(area_top + (target.top - oy));

    // 5. The working parameters.
    BLTPARAM work = param ? *param : BLTPARAM{};
    work.flags &= ~kBltIgnoredBit;
    work.color |= 0xFF000000u;
    if (!(work.flags & BLT_COLOR)) work.color = 0xFFFFFFFFu;

    // 7. Constant opacity 0 draws nothing, 256 is a copy.
    uint32_t index = work.flags & BLT_INDEXMASK;
    if (index == 2 && !(work.flags & BLT_KEEPOPACITY)) {
        if (work.level == 0) return 1;
        if (work.level == 256) index = 0;
    }
    if (index >= 64) return 0;

    // 8. Ops 5 and 6 read a mask that must cover the source rectangle.
    Rows32 mask{nullptr, 0};
    const uint32_t op = index & 15;
    if (op == 5 || op == 6) {
        const DxSurface* m = work.mask;
        if (!m || !m->HasPixels() || m->GetBitCount() != 32 || sx + width > m->GetWidth() ||
            sy + height > m->GetRowCount())
            return 0;
        mask = RowsAt(*m, sx, sy);
    }

    // 9. The kernel: MMX for the even part of each row, plain for an odd
    // last column (both in the MMX blit table's entry); the plain table alone
    // without MMX, and for copies that give the same bytes in both tables.
    static const BltKernelTable& plain_table = PlainKernelTable();
    static const BltKernelTable& mmx_table = MmxBlitTable();
    const BltKernel mmx = mmx_table.entry[index];
    // Worked out without branches, so that both tables' copies pay the same.
    const bool alike = (op == 0) & CopiesAlikeInBothTables(work);
    const bool by_mmx = (mmx != nullptr) & IsMmxInUse() & (!alike);
    const BltKernel kernel = by_mmx ? mmx : plain_table.entry[index];
    if (!kernel) return 0;
    const Rows32 to = RowsAt(*this, target.left, target.top);
    const Rows32 from = RowsAt(*source, sx, sy);
    kernel(to.first, from.first, mask.first, width, &work, to.pitch, from.pitch, mask.pitch, height);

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
    NESU_ASSERT_SITE(bits_per_pixel != 16, u"bpp != 16", sites::kSurface16Bit);
    if (bits_per_pixel == 32) return new DxSurface32();
    return nullptr;
}

}  // namespace nesu::DxDraw
