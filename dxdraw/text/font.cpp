/*
 * Renders characters into a private 8-bit glyph image and blends that image into 32-bit surfaces.
 * CreateIndirect opens a normal and a four times taller face and makes the image; Begin selects
 * one face into the image's context, DrawGlyph renders and blends, and End puts the earlier face
 * back. The state's cachedChar tells which character the image holds, and m_bBlockSumsValid
 * whether its 4 x 4 sums are current. ClearGlyphImage resets the ink box and the sums together, so
 * it must come before each new rendering.
 */
#include "dxdraw/text/font.h"

#include <algorithm>
#include <cstring>

#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/image/draw_context.h"
#include "dxdraw/image/image.h"
#include "dxdraw/rect_ops.h"
#include "dxdraw/text/glyph_blend.h"
#include "lib/debug.h"
#include "lib/exception.h"
#include "lib/report_sites.h"
#include "lib/text.h"
#include "platform/fonts/glyph_cache.h"

namespace nesu::DxDraw {
namespace {

void CopyFaceName(char16_t (&to)[kFaceNameCapacity], std::u16string_view face) {
    CopyString(to, kFaceNameCapacity, face);
}

std::u16string_view FaceNameOf(const LOGFONTW& d) {
    // Stops at the array's end, so a name that fills all 32 units without a terminator is still
    // read within bounds.
    size_t n = 0;
    while (n < kFaceNameCapacity && d.lfFaceName[n]) ++n;
    return {d.lfFaceName, n};
}

// Puts the rendered character into the cleared glyph image with its pen at
// (0, 0), cut to the image; returns the part written.
RECT PutGlyph(DrawContext& dc, const platform::GlyphBitmap& g) {
    const RECT box = IntersectRects(RectFromXYWH(g.left, g.top, g.width, g.height), dc.bounds());
    for (int y = box.top; y < box.bottom; ++y) {
        uint8_t* to = dc.Row(y) + box.left;
        // When the box was cut, reading starts inside the bitmap: with g.left = -2 the box starts
        // at 0 and the source at column 2. An empty box is all zero, so the loop does not run.
        const uint8_t* from = &g.levels[static_cast<size_t>(y - g.top) * static_cast<size_t>(g.width) +
                                        static_cast<size_t>(box.left - g.left)];
        // Capping at the top level, 15, keeps the sum of a 4 x 4 block within a byte: 16 x 15 =
        // 240.
        for (int x = box.left; x < box.right; ++x) *to++ = std::min<uint8_t>(*from++, platform::kGlyphLevels - 1);
    }
    return box;
}

}  // namespace

DxFont::DxFont() {
    m_Description.lfHeight = 16;
    m_Description.lfWeight = FW_NORMAL;
    m_Description.lfCharSet = DEFAULT_CHARSET;
    CopyFaceName(m_Description.lfFaceName, u"ＭＳ 明朝");
}

DxFont::~DxFont() { DestroyObjects(); }

void DxFont::DestroyObjects() {
    if (m_pGlyphImage) {
        if (DrawContext* dc = m_pGlyphImage->GetDC()) {
            // The context works with a plain pointer to the face, so it must let go before the
            // shared pointers below are reset.
            dc->SelectFont(nullptr);
            m_pGlyphImage->ReleaseDC();
        }
        m_pGlyphImage->ReleaseDC();  // the use kept since the image was made
        m_pGlyphImage.reset();
    }
    m_pNormalFont.reset();
    m_pLargeFont.reset();
}

void DxFont::Create(std::u16string_view face, int height) {
    LOGFONTW d;
    d.lfHeight = height;
    d.lfWeight = FW_NORMAL;
    d.lfCharSet = DEFAULT_CHARSET;
    CopyFaceName(d.lfFaceName, face);
    CreateIndirect(&d);
}

void DxFont::CreateIndirect(const LOGFONTW* description) {
    NESU_ASSERT_SITE(m_nBeginCount == 0, u"m_nBeginCount == 0", sites::kFontCreateWhileBegun);
    // A glyph state still holds the glyph image's context: the font stays.
    if (m_nBeginCount != 0 || !description) return;
    // From here the old faces are gone. A throw below leaves the font with its new description but
    // no faces or image; Begin still succeeds then, and DrawGlyph draws nothing.
    DestroyObjects();
    m_Description = *description;
    const int32_t h = m_Description.lfHeight;
    platform::FontRequest request;
    request.face = std::u16string(FaceNameOf(m_Description));
    request.weight = m_Description.lfWeight;
    request.italic = m_Description.lfItalic != 0;
    std::u16string error;
    if (h < 1 || h > INT32_MAX / 8) {
        throw MakeException(sites::kFontHeightOutOfRange, kExceptionError, u"DxFont: font height %d is out of range.",
                            h);
    }
    platform::GlyphCache& cache = platform::CurrentGlyphCache();
    request.height = h * 4;
    m_pLargeFont = cache.Open(request, &error);
    request.height = h;
    if (m_pLargeFont) m_pNormalFont = cache.Open(request, &error);
    if (!m_pLargeFont || !m_pNormalFont) {
        m_pLargeFont.reset();
        throw MakeException(sites::kFontNoFace, kExceptionError, u"DxFont: '%s': %s", request.face, error);
    }
    m_pGlyphImage = std::make_unique<DxImage>(8);
    m_rcGlyphInk = RECT{};
    m_bBlockSumsValid = false;
    // Too large an image leaves the font without one: it then draws nothing.
    const int64_t width = int64_t{4} * (h + h / 2);
    // Height 16 gives 96 x 64, and the width limit is met up to height 2731. The use taken by this
    // GetDC stays open until DestroyObjects releases it.
    if (width <= 16384 && m_pGlyphImage->Create(static_cast<int>(width), 4 * h)) m_pGlyphImage->GetDC();
}

uint32_t DxFont::Release() {
    if (m_nRefCount == 0) return 0;
    if (--m_nRefCount != 0) return m_nRefCount;
    NESU_ASSERT_SITE(m_nBeginCount == 0, u"m_nBeginCount==0", sites::kFontReleaseWhileBegun);
    delete this;
    return 0;
}

bool DxFont::Begin(GLYPHSTATE* state, DxSurface* target, uint32_t large) {
    if (!state) return false;
    // A nested Begin only counts: its target and large arguments are not looked at, and the state
    // keeps those of the outermost call.
    if (m_nBeginCount != 0) {
        if (state != m_pServing) return false;
        ++m_nBeginCount;
        return true;
    }
    state->large = large;
    state->target = target;
    state->cachedChar = 0;
    // Without a glyph image the state is still begun, with a null dc on which DrawGlyph returns
    // early, so End is needed all the same.
    state->dc = m_pGlyphImage ? m_pGlyphImage->GetDC() : nullptr;
    state->previousFont = state->dc ? state->dc->SelectFont(large ? m_pLargeFont.get() : m_pNormalFont.get()) : nullptr;
    // No cached character: the image holds none.
    if (state->dc) ClearGlyphImage(*state->dc);
    m_pServing = state;
    ++m_nBeginCount;
    return true;
}

void DxFont::End(GLYPHSTATE* state) {
    NESU_ASSERT_SITE(m_nBeginCount, u"m_nBeginCount", sites::kFontEndUnbegun);
    if (m_nBeginCount == 0 || state != m_pServing) return;
    if (--m_nBeginCount != 0) return;
    if (state->dc) {
        state->dc->SelectFont(state->previousFont);
        m_pGlyphImage->ReleaseDC();
    }
    state->dc = nullptr;
    state->previousFont = nullptr;
    state->cachedChar = 0;
    m_pServing = nullptr;
}

void DxFont::DrawGlyph(GLYPHSTATE* state, int x, int y, uint32_t c, COLORREF color, const SIZE& size, RECT* drawn) {
    if (drawn) *drawn = RECT{};
    if (!state || !state->dc || !state->target) return;
    DrawContext& dc = *state->dc;
    DxSurface& target = *state->target;
    if (!target.HasPixels() || target.GetBitCount() != 32) return;

    if (c != state->cachedChar) {
        ClearGlyphImage(dc);
        if (platform::GlyphFace* face = dc.font()) m_rcGlyphInk = PutGlyph(dc, face->Glyph(c));
        state->cachedChar = c;
    }

    // The cell within the target, and within what the glyph image holds
    // for it: a cell wider or taller than the image reads no further.
    const int scale = state->large ? 4 : 1;
    RECT area = IntersectRects(RectFromXYWH(x, y, size.cx, size.cy), target.GetBounds());
    // The large image shrinks by 4 in each direction: for height 16, its 96 x 64 pixels cover at
    // most 24 x 16 target pixels.
    const RECT covered = RectFromXYWH(x, y, dc.width() / scale, dc.height() / scale);
    area = IntersectRects(area, covered);
    if (IsRectEmpty(area)) return;

    GlyphBlendArea blend;
    blend.target = target.GetPixelAddress(area.left, area.top);
    blend.target_pitch = target.GetPitch();
    blend.width = area.right - area.left;
    blend.height = area.bottom - area.top;
    if (state->large) {
        // The block sums are the same for every copy of the character:
        // they are taken once per glyph.
        if (!m_bBlockSumsValid) SumBlocks(dc);
        const int per_row = dc.width() / 4;
        // Offsets from (x, y) skip what clipping removed: at x = -3 the area starts at target
        // column 0 and reading starts at sum column 3.
        blend.coverage = &m_BlockSums[static_cast<size_t>(area.top - y) * static_cast<size_t>(per_row) +
                                      static_cast<size_t>(area.left - x)];
        blend.coverage_pitch = per_row;
        BlendGlyphLarge(blend, color);
    } else {
        blend.coverage = dc.Row(area.top - y) + (area.left - x);
        blend.coverage_pitch = dc.pitch();
        BlendGlyphNormal(blend, color);
    }
    if (drawn) *drawn = area;
}

void DxFont::ClearGlyphImage(DrawContext& dc) {
    // The image is 0 but for the last glyph's box.
    dc.FillRect(m_rcGlyphInk, 0);
    m_rcGlyphInk = RECT{};
    m_bBlockSumsValid = false;
}

void DxFont::SumBlocks(DrawContext& dc) {
    const int per_row = dc.width() / 4, rows = dc.height() / 4;
    // Zeroing the whole table also removes the previous character's sums, which the partial
    // summing below would leave standing outside the new box.
    m_BlockSums.assign(static_cast<size_t>(per_row) * static_cast<size_t>(rows), 0);
    // Only the blocks that meet the glyph's box can be other than 0.
    if (!IsRectEmpty(m_rcGlyphInk)) {
        // Rounding left and top down and right and bottom up takes in partly covered blocks: ink
        // from 5 to 10 gives 5 / 4 = 1 and 13 / 4 = 3, so blocks 1 and 2. PutGlyph cut the box to
        // the image, so no coordinate is negative.
        const int left = m_rcGlyphInk.left / 4, top = m_rcGlyphInk.top / 4;
        const int right = std::min(per_row, (m_rcGlyphInk.right + 3) / 4);
        const int bottom = std::min(rows, (m_rcGlyphInk.bottom + 3) / 4);
        SumGlyphBlocks(
            dc.Row(4 * top) + 4 * left, dc.pitch(), right - left, bottom - top,
            &m_BlockSums[static_cast<size_t>(top) * static_cast<size_t>(per_row) + static_cast<size_t>(left)], per_row);
    }
    m_bBlockSumsValid = true;
}

}  // namespace nesu::DxDraw
