// The shrinking horizontal pass of Stretch for AVX2. This file alone is
// compiled with AVX2 enabled; nothing in it runs unless the processor
// reports AVX2.
#include "dxdraw/dxsurface/stretch_rows.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <cstring>
#include <vector>

namespace nesu::DxDraw {

namespace {

// Four neighbouring columns that each span 1 to 8 pixels and may read 8.
struct Group {
    int first[4];
    __m256i weights[4];  // 1 for each of a column's pixels among the 8 read, in channel order
    // floor(sum / n) = (sum x ceil(65536 / n)) >> 16, exact for n <= 16;
    // columns 0 and 1 in the halves of one vector, 2 and 3 in the other.
    __m256i multipliers[2];
};

// Within each 128-bit half, four pixels B G R T are first regrouped as four
// blues, four greens, four reds and four transparency bytes; the weighted
// byte pairs then sum to 16-bit words.
inline __m256i PairSums(const uint8_t* p, const __m256i& weights, const __m256i& by_channel) {
    const __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), by_channel);
    return _mm256_maddubs_epi16(v, weights);
}

// Two columns' pair sums: the halves added, the words summed to the four
// channel totals, divided.
inline __m256i Averages(const __m256i& a, const __m256i& b, const __m256i& multipliers) {
    const __m256i halves =
        _mm256_add_epi16(_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31));
    const __m256i sums = _mm256_madd_epi16(halves, _mm256_set1_epi16(1));
    return _mm256_srli_epi32(_mm256_mullo_epi32(sums, multipliers), 16);
}

void PlainColumn(const uint8_t* row, int a, int b, uint8_t* out) {
    for (int c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (int k = a; k < b; ++k) sum += row[4 * k + c];
        out[c] = static_cast<uint8_t>(sum / static_cast<unsigned>(b - a));
    }
}

}  // namespace

bool ShrinkRowsAvx2BuiltIn() { return true; }

void ShrinkRowsAvx2(const uint8_t* src, ptrdiff_t src_pitch, int readable, uint8_t* dst, ptrdiff_t dst_pitch, int rows,
                    const int* first, int columns) {
    // Constants live here: nothing of this file may run at program start-up.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0);
    const __m256i by_channel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                                0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    auto fits = [&](int i) {
        const int n = first[i + 1] - first[i];
        return n >= 1 && n <= 8 && first[i] + 8 <= readable;
    };
    // The row plan: runs of whole groups, and the columns between them.
    std::vector<Group> groups;
    std::vector<int> group_at(static_cast<size_t>(columns) + 1, -1);
    for (int i = 0; i + 4 <= columns;) {
        if (!(fits(i) && fits(i + 1) && fits(i + 2) && fits(i + 3))) {
            ++i;
            continue;
        }
        Group g;
        int32_t m[4];
        for (int c = 0; c < 4; ++c) {
            const int n = first[i + c + 1] - first[i + c];
            g.first[c] = first[i + c];
            alignas(32) int8_t w[32];
            for (int k = 0; k < 32; ++k) w[k] = static_cast<int8_t>((k / 16) * 4 + k % 4 < n ? 1 : 0);
            g.weights[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(w));
            m[c] = (65536 + n - 1) / n;
        }
        g.multipliers[0] = _mm256_setr_epi32(m[0], m[0], m[0], m[0], m[1], m[1], m[1], m[1]);
        g.multipliers[1] = _mm256_setr_epi32(m[2], m[2], m[2], m[2], m[3], m[3], m[3], m[3]);
        group_at[i] = static_cast<int>(groups.size());
        groups.push_back(g);
        i += 4;
    }
    for (int y = 0; y < rows; ++y, src += src_pitch, dst += dst_pitch) {
        for (int i = 0; i < columns;) {
            if (group_at[i] < 0) {
                PlainColumn(src, first[i], first[i + 1], dst + 4 * i);
                ++i;
                continue;
            }
            const Group& g = groups[group_at[i]];
            const __m256i p0 = PairSums(src + 4 * g.first[0], g.weights[0], by_channel);
            const __m256i p1 = PairSums(src + 4 * g.first[1], g.weights[1], by_channel);
            const __m256i p2 = PairSums(src + 4 * g.first[2], g.weights[2], by_channel);
            const __m256i p3 = PairSums(src + 4 * g.first[3], g.weights[3], by_channel);
            const __m256i words =
                _mm256_packus_epi32(Averages(p0, p1, g.multipliers[0]), Averages(p2, p3, g.multipliers[1]));
            const __m256i bytes = _mm256_packus_epi16(words, words);
            const __m256i pixels = _mm256_permutevar8x32_epi32(bytes, order);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm256_castsi256_si128(pixels));
            i += 4;
        }
    }
}

}  // namespace nesu::DxDraw

#else

namespace nesu::DxDraw {
bool ShrinkRowsAvx2BuiltIn() { return false; }
void ShrinkRowsAvx2(const uint8_t*, ptrdiff_t, int, uint8_t*, ptrdiff_t, int, const int*, int) {}
}  // namespace nesu::DxDraw

#endif
