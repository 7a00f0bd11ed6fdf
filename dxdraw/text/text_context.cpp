/*
 * Keeps a text record tied to one surface while it is begun, and measures its characters. The
 * outermost Begin and End start and finish the font's glyph state, and calls nested between them
 * only move the count. MeasureString sums what MeasureChar gives, so both follow the same flags
 * and font.
 */
#include "dxdraw/text/text_context.h"

#include "dxdraw/image/draw_context.h"
#include "lib/debug.h"
#include "lib/report_sites.h"
#include "lib/text.h"
#include "platform/fonts/glyph_cache.h"

namespace nesu::DxDraw {
namespace {

bool IsHalfWidth(uint32_t c) { return c < 0x100 || (c >= 0xFF61 && c <= 0xFF9F); }

}  // namespace

bool TextContext::Begin(DxSurface* target) {
    if (m_BeginCount == 0) {
        if (font && !font->Begin(&glyph, target, (flags & TEXT_ANTIALIAS) ? 1 : 0)) {
            DebugPrintf(u"TextContext::Begin: the font serves another text record.\n");
            return false;
        }
        // Without a font the target is recorded here, so that nested calls can still be checked
        // against it.
        if (!font) glyph.target = target;
    } else if (glyph.target != target) {
        DebugPrintf(u"TextContext::Begin: the record is begun on another surface.\n");
        return false;
    }
    ++m_BeginCount;
    return true;
}

void TextContext::End() {
    NESU_ASSERT_SITE(m_BeginCount, u"m_BeginCount", sites::kTextEndUnbegun);
    if (m_BeginCount == 0) return;
    if (--m_BeginCount == 0) {
        // This goes to the font set now, so the font must not be exchanged between the outermost
        // Begin and End.
        if (font) font->End(&glyph);
        glyph.target = nullptr;
    }
}

SIZE TextContext::MeasureChar(SIZE* out, DrawContext* dc, uint32_t c) {
    if (!dc) {
        NESU_ASSERT_SITE(dc != nullptr || m_BeginCount != 0, u"hdc!=NULL || m_BeginCount!=0",
                         sites::kTextMeasureUnbegun);
        dc = glyph.dc;
    }
    const int32_t h = font ? font->GetHeight() : 0;
    SIZE size;
    if (flags & TEXT_PROPORTIONAL) {
        platform::GlyphFace* face = dc ? dc->font() : nullptr;
        // Reached when the context is null or has no font selected; without a record font either,
        // the width is 0.
        if (!face && font) face = (flags & TEXT_ANTIALIAS) ? font->GetLargeFont() : font->GetNormalFont();
        size.cx = face ? face->Advance(c) : 0;
        if (flags & TEXT_ANTIALIAS) size.cx /= 4;
    } else {
        size.cx = IsHalfWidth(c) ? h / 2 : h;
    }
    size.cy = h;
    if (out) *out = size;
    return size;
}

int TextContext::MeasureString(DrawContext* dc, const char16_t* text, int n) {
    if (!text || n <= 0) return 0;
    int total = 0;
    const char16_t* end = text + n;
    for (const char16_t* p = text; p && p < end;) {
        uint32_t c = 0;
        p = DecodeUtf16(p, static_cast<int>(end - p), &c);
        // A failed decode ends the loop, and the widths summed so far are returned.
        if (!p) break;
        total += MeasureChar(nullptr, dc, c).cx + extraX;
    }
    return total;
}

}  // namespace nesu::DxDraw
