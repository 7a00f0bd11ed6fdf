#include "dxdraw/text/glyph_blend.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nesu::DxDraw {
namespace {

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

#if defined(__SSE2__)
// Four pixels at once, in 16-bit lanes, two pixels to a register. The
// transparency lane reuses the colour formula: with d := 255 - T,
// keep := 255 - a, c := 255 and w := a it gives (255 - T') exactly.
template <bool kLarge>
struct FourPixels {
    explicit FourPixels(uint32_t colorref) {
        const auto cb = static_cast<int16_t>((colorref >> 16) & 0xFF),
                   cg = static_cast<int16_t>((colorref >> 8) & 0xFF), cr = static_cast<int16_t>(colorref & 0xFF);
        color = _mm_setr_epi16(cb, cg, cr, 255, cb, cg, cr, 255);
        lane3 = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
        ff = _mm_set1_epi16(255);
    }

    static __m128i Div255(__m128i x) {
        // floor(x / 255) for x up to 65025.
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
    }

    static __m128i Pick(__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    }

    // Two pixels d (16-bit lanes) with their coverage a broadcast over
    // each pixel's four lanes.
    __m128i Two(__m128i d, __m128i a) const {
        const __m128i t = _mm_shufflehi_epi16(_mm_shufflelo_epi16(d, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i w = kLarge ? _mm_min_epi16(_mm_add_epi16(t, a), ff) : a;
        const __m128i dd = Pick(lane3, _mm_sub_epi16(ff, t), d);
        const __m128i keep = Pick(lane3, _mm_sub_epi16(ff, a), _mm_sub_epi16(ff, w));
        const __m128i ww = Pick(lane3, a, w);
        __m128i r = Div255(_mm_add_epi16(_mm_mullo_epi16(dd, keep), _mm_mullo_epi16(color, ww)));
        r = _mm_xor_si128(r, _mm_and_si128(lane3, ff));
        // Uncovered pixels stay as they were (the large formula would
        // otherwise pull them towards the colour by their transparency).
        return Pick(_mm_cmpeq_epi16(a, _mm_setzero_si128()), d, r);
    }

    void Run(uint8_t* d, const uint8_t* cov) const {
        uint32_t c4;
        std::memcpy(&c4, cov, 4);
        if (c4 == 0) return;
        const __m128i zero = _mm_setzero_si128();
        __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c4)), zero);
        if (!kLarge) a = _mm_slli_epi16(a, 4);
        a = _mm_unpacklo_epi16(a, a);
        const __m128i a01 = _mm_unpacklo_epi32(a, a), a23 = _mm_unpackhi_epi32(a, a);
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i lo = Two(_mm_unpacklo_epi8(px, zero), a01);
        const __m128i hi = Two(_mm_unpackhi_epi8(px, zero), a23);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }

    __m128i color, lane3, ff;
};
#endif

// kLarge: mode 0 with block sums; otherwise mode 1 with levels.
template <bool kLarge>
void Blend(const GlyphBlendArea& area, uint32_t colorref) {
    const uint32_t cb = (colorref >> 16) & 0xFF, cg = (colorref >> 8) & 0xFF, cr = colorref & 0xFF;
#if defined(__SSE2__)
    const FourPixels<kLarge> four(colorref);
#endif
    for (int y = 0; y < area.height; ++y) {
        uint8_t* d = area.target + y * area.target_pitch;
        const uint8_t* cov = area.coverage + y * area.coverage_pitch;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= area.width; x += 4, d += 16) four.Run(d, cov + x);
#endif
        for (; x < area.width; ++x, d += 4) {
            const uint32_t a = kLarge ? cov[x] : cov[x] * 16u;
            if (a == 0) continue;
            const uint32_t t = d[3];
            const uint32_t w = kLarge ? (t + a < 255 ? t + a : 255) : a;
            const uint32_t keep = 255 - w;
            d[0] = static_cast<uint8_t>((d[0] * keep + cb * w) / 255);
            d[1] = static_cast<uint8_t>((d[1] * keep + cg * w) / 255);
            d[2] = static_cast<uint8_t>((d[2] * keep + cr * w) / 255);
            d[3] = static_cast<uint8_t>(255 - ((255 - t) * (255 - a) + 255 * a) / 255);
        }
    }
}

}  // namespace

void BlendGlyphNormal(const GlyphBlendArea& area, uint32_t colorref) { Blend<false>(area, colorref); }
void BlendGlyphLarge(const GlyphBlendArea& area, uint32_t colorref) { Blend<true>(area, colorref); }

void SumGlyphBlocks(const uint8_t* levels, ptrdiff_t lp, int width, int height, uint8_t* out, ptrdiff_t out_pitch) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* l = levels + 4 * y * lp;
        uint8_t* o = out + y * out_pitch;
        for (int x = 0; x < width; ++x, l += 4) {
            // Levels are at most 15, so four rows add up without a carry
            // between bytes, and the four byte sums (at most 240) add up in
            // the top byte of the product.
            const uint32_t rows = Load32(l) + Load32(l + lp) + Load32(l + 2 * lp) + Load32(l + 3 * lp);
            o[x] = static_cast<uint8_t>((rows * 0x01010101u) >> 24);
        }
    }
}

}  // namespace nesu::DxDraw
