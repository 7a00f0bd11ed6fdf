// The fast kernels' row loops for SSE2.
#include "dxdraw/dxsurface/fast_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>
#include <type_traits>

namespace nesu::DxDraw {

namespace {

// Wraps 128-bit SSE2 intrinsics as the vector type the shared row loops are written against. The
// loops are included after it, inside the anonymous namespace, and MakeRowTable gathers their
// instances into the table that Sse2RowTable hands out.
struct V {
    using R = __m128i;
    static constexpr int kPixels = 4;
    static R Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static R Zero() { return _mm_setzero_si128(); }
    static R Ones() { return _mm_set1_epi32(-1); }
    // The cast keeps the bit pattern: 0x8081 turns negative as a short, but MulHi16 reads it
    // unsigned. Div255(510) gives a high word of 256, then 256 >> 7 = 2.
    static R Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static R Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static R Lo(R v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static R Hi(R v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    // Words above 255 saturate to 255; a before b restores the pixel order split by Lo and Hi.
    static R Pack(R a, R b) { return _mm_packus_epi16(a, b); }
    static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm_sub_epi16(a, b); }
    static R Mul16(R a, R b) { return _mm_mullo_epi16(a, b); }
    static R MulHi16(R a, R b) { return _mm_mulhi_epu16(a, b); }
    template <int N>
    static R Shr16(R a) {
        return _mm_srli_epi16(a, N);
    }
    static R CmpEq16(R a, R b) { return _mm_cmpeq_epi16(a, b); }
    static R Min16(R a, R b) { return _mm_min_epi16(a, b); }  // signed; every value here is below 32768
    static R ShuffleT(R v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
    static R And(R a, R b) { return _mm_and_si128(a, b); }
    // Complements the first operand, so the mask must come first.
    static R AndNot(R a, R b) { return _mm_andnot_si128(a, b); }
    static R Or(R a, R b) { return _mm_or_si128(a, b); }
    static R Xor(R a, R b) { return _mm_xor_si128(a, b); }
    // Stops at 0: for group 1, sT = 200 and dT = 100 give 200 - 155 = 45.
    static R SubsU8(R a, R b) { return _mm_subs_epu8(a, b); }
    // A vector is one quad.
    using Q = __m128i;
    static constexpr int kQuads = 1;
    static R FromQuads(Q low, Q) { return low; }
    static Q LowQuad(R v) { return v; }
    // Needed for name lookup in the shared templates, though the one-quad paths use LowQuad alone.
    static Q HighQuad(R v) { return v; }
};

#include "dxdraw/dxsurface/fast_rows_simd.h"

const FastRowTable kTable = MakeRowTable();

}  // namespace

const FastRowTable* Sse2RowTable() { return &kTable; }

}  // namespace nesu::DxDraw

#else

namespace nesu::DxDraw {
// Without SSE2 at build time there is no table, so callers must check for null.
const FastRowTable* Sse2RowTable() { return nullptr; }
}  // namespace nesu::DxDraw

#endif
