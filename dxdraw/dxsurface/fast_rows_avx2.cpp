// The fast kernels' row loops for AVX2. This file alone is compiled with
// AVX2 enabled; nothing in it runs unless the processor reports AVX2.
#include "dxdraw/dxsurface/fast_rows.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <cstring>
#include <type_traits>

namespace nesu::DxDraw {

namespace {

struct V {
    using R = __m256i;
    static constexpr int kPixels = 8;
    static R Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static R Zero() { return _mm256_setzero_si256(); }
    static R Ones() { return _mm256_set1_epi32(-1); }
    static R Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static R Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    // Both unpack and pack work within each 128-bit half, so a pack of the
    // two unpacked halves puts every pixel back in its place.
    static R Lo(R v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static R Hi(R v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    static R Pack(R a, R b) { return _mm256_packus_epi16(a, b); }
    static R Add16(R a, R b) { return _mm256_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
    static R Mul16(R a, R b) { return _mm256_mullo_epi16(a, b); }
    static R MulHi16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    template <int N>
    static R Shr16(R a) {
        return _mm256_srli_epi16(a, N);
    }
    static R CmpEq16(R a, R b) { return _mm256_cmpeq_epi16(a, b); }
    static R Min16(R a, R b) { return _mm256_min_epu16(a, b); }
    // Word 3 of each pixel into all four of its words, in one byte shuffle.
    static R ShuffleT(R v) {
        return _mm256_shuffle_epi8(v, _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,  //
                                                       6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
    }
    static R And(R a, R b) { return _mm256_and_si256(a, b); }
    static R AndNot(R a, R b) { return _mm256_andnot_si256(a, b); }
    static R Or(R a, R b) { return _mm256_or_si256(a, b); }
    static R Xor(R a, R b) { return _mm256_xor_si256(a, b); }
    static R SubsU8(R a, R b) { return _mm256_subs_epu8(a, b); }
    // A vector is two quads, the low and the high 128 bits.
    using Q = __m128i;
    static constexpr int kQuads = 2;
    static R FromQuads(Q low, Q high) { return _mm256_set_m128i(high, low); }
    static Q LowQuad(R v) { return _mm256_castsi256_si128(v); }
    static Q HighQuad(R v) { return _mm256_extracti128_si256(v, 1); }
};

#include "dxdraw/dxsurface/fast_rows_simd.h"

}  // namespace

bool Avx2RowTableBuiltIn() { return true; }

const FastRowTable* Avx2RowTable() {
    // Built on first use, which only happens on a processor with AVX2.
    static const FastRowTable table = MakeRowTable();
    return &table;
}

}  // namespace nesu::DxDraw

#else

namespace nesu::DxDraw {
bool Avx2RowTableBuiltIn() { return false; }
const FastRowTable* Avx2RowTable() { return nullptr; }
}  // namespace nesu::DxDraw

#endif
