// DxSurface32::Stretch: a horizontal pass into a surface of the target's
// width and the source area's height, then a vertical pass into one of the
// target's size, then a plain copy. Shrinking averages the covered pixels
// (all four bytes, divisions truncating); enlarging repeats whole pixels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dxdraw/dxsurface/kernel.h"
#include "dxdraw/dxsurface/stretch_rows.h"
#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/rect_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nesu::DxDraw {

namespace {

// Four byte sums divided by n, truncating. The quotients are at most 255 and
// a quotient that is not whole lies at least 1/n from the next whole number,
// far more than the rounding of a single-precision division (at most 2^-17
// here), so the truncated float quotient is the exact integer one.
#if defined(__SSE2__)
inline void StoreAverage(uint8_t* out, __m128i sum, float n) {
    const __m128i q = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(n)));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q, q), _mm_setzero_si128());
    const int v = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &v, 4);
}
inline __m128i Widen(const uint8_t* p) {
    int v;
    std::memcpy(&v, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
}
#endif

// Rows of `in` (width `in_w`) into rows of `out` (width `out_w`).
void HorizontalPass(const DxSurface& in, const RECT& area, DxSurface& out) {
    const int in_w = static_cast<int>(RectWidth(area));
    const int out_w = out.GetWidth();
    const int rows = out.GetRowCount();
    std::vector<int> first(static_cast<size_t>(out_w) + 1);
    for (int i = 0; i <= out_w; ++i) first[i] = static_cast<int>(int64_t{i} * in_w / out_w);
    if (out_w <= in_w && GetBlitSimd() == BlitSimd::kAvx2 && ShrinkRowsAvx2BuiltIn()) {
        ShrinkRowsAvx2(in.GetPixelAddress(area.left, area.top), in.GetPitch(), in.GetWidth() - area.left,
                       out.GetPixelAddress(0, 0), out.GetPitch(), rows, first.data(), out_w);
        return;
    }
    for (int y = 0; y < rows; ++y) {
        const uint8_t* src = in.GetPixelAddress(area.left, area.top + y);
        uint8_t* dst = out.GetPixelAddress(0, y);
        if (out_w > in_w) {
            for (int i = 0; i < out_w; ++i) std::memcpy(dst + 4 * i, src + 4 * static_cast<size_t>(first[i]), 4);
            continue;
        }
        for (int i = 0; i < out_w; ++i) {
            const int a = first[i];
            const int b = first[i + 1];
#if defined(__SSE2__)
            __m128i sum = _mm_setzero_si128();
            for (int k = a; k < b; ++k) sum = _mm_add_epi32(sum, Widen(src + 4 * k));
            StoreAverage(dst + 4 * i, sum, static_cast<float>(b - a));
#else
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (int k = a; k < b; ++k) sum += src[4 * k + c];
                dst[4 * i + c] = static_cast<uint8_t>(sum / static_cast<unsigned>(b - a));
            }
#endif
        }
    }
}

// The whole of `in` into `out`, of the same width, along the columns.
void VerticalPass(const DxSurface& in, DxSurface& out) {
    const int width = out.GetWidth();
    const int in_h = in.GetRowCount();
    const int out_h = out.GetRowCount();
    const size_t row_bytes = 4 * static_cast<size_t>(width);
    std::vector<uint32_t> sums(row_bytes);
    for (int j = 0; j < out_h; ++j) {
        uint8_t* dst = out.GetPixelAddress(0, j);
        const int a = static_cast<int>(int64_t{j} * in_h / out_h);
        if (out_h > in_h) {
            std::memcpy(dst, in.GetPixelAddress(0, a), row_bytes);
            continue;
        }
        const int b = static_cast<int>(int64_t{j + 1} * in_h / out_h);
        const int n = b - a;
        const uint8_t* top = in.GetPixelAddress(0, a);
        const ptrdiff_t pitch = in.GetPitch();
        size_t done = 0;
#if defined(__SSE2__)
        if (n <= 16) {
            // 16-bit sums (at most 16 x 255) divided by the exact reciprocal
            // floor(s / n) = (s x ceil(65536 / n)) >> 16, n = 2..16.
            const __m128i zero = _mm_setzero_si128();
            const __m128i m = _mm_set1_epi16(static_cast<short>(n > 1 ? (65536 + n - 1) / n : 0));
            for (; done + 16 <= row_bytes; done += 16) {
                __m128i lo = zero, hi = zero;
                const uint8_t* p = top + done;
                for (int k = 0; k < n; ++k, p += pitch) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                    lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
                    hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
                }
                if (n > 1) {
                    lo = _mm_mulhi_epu16(lo, m);
                    hi = _mm_mulhi_epu16(hi, m);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + done), _mm_packus_epi16(lo, hi));
            }
        }
#endif
        std::fill(sums.begin() + static_cast<ptrdiff_t>(done), sums.end(), 0u);
        for (int k = 0; k < n; ++k) {
            const uint8_t* src = top + k * pitch;
            for (size_t i = done; i < row_bytes; ++i) sums[i] += src[i];
        }
        for (size_t i = done; i < row_bytes; ++i) dst[i] = static_cast<uint8_t>(sums[i] / static_cast<unsigned>(n));
    }
}

DxSurface* NewSurface(int64_t width, int64_t height) {
    if (width > kMaxImageSide || height > kMaxImageSide) return nullptr;
    DxSurface* s = CreateSurface(32);
    if (s && !s->Create(static_cast<int>(width), static_cast<int>(height))) {
        s->Release();
        return nullptr;
    }
    return s;
}

}  // namespace

void DxSurface32::Stretch(const RECT* target, DxSurface* source, const RECT* source_area) {
    if (!HasPixels() || !source || !source->HasPixels() || source->GetBitCount() != 32) return;
    const RECT t = target ? *target : GetBounds();
    const RECT area = source_area ? IntersectRects(*source_area, source->GetBounds()) : source->GetBounds();
    if (IsRectEmpty(t) || IsRectEmpty(area)) return;
    const int64_t tw = RectWidth(t);
    const int64_t th = RectHeight(t);

    DxSurface* across = nullptr;
    if (RectWidth(area) == tw) {
        across = source->Clone(2, &area);
    } else if ((across = NewSurface(tw, RectHeight(area)))) {
        HorizontalPass(*source, area, *across);
    }
    if (!across) return;
    DxSurface* result = nullptr;
    if (across->GetRowCount() == th) {
        result = across->Clone(0, nullptr);
    } else if ((result = NewSurface(tw, th))) {
        VerticalPass(*across, *result);
    }
    if (result) {
        Blt(t.left, t.top, result, nullptr, nullptr, nullptr);
        result->Release();
    }
    across->Release();
}

}  // namespace nesu::DxDraw
