#include "dxdraw/image/png_direct.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dxdraw/image/dib.h"
#include "dxdraw/image/image.h"
#include "dxdraw/image/pixel_buffer.h"

namespace nesu::DxDraw {
namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr uint32_t kIhdr = 0x49484452;
constexpr uint32_t kIdat = 0x49444154;
constexpr uint32_t kIend = 0x49454E44;
constexpr uint32_t kIhdrLength = 13;
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;  // PNG lengths are 31-bit
// libpng refuses an IDAT chunk longer than what the picture's rows could
// need in the worst case (and more than its default chunk limit); below the
// smaller of the two, every version takes it.
constexpr uint64_t kLibpngChunkLimit = 8000000;
constexpr uint8_t kColorRgb = 2;
constexpr uint8_t kColorRgba = 6;
constexpr uint8_t kFilterCount = 5;  // none, sub, up, average, Paeth
// Room after the row buffers, so that a pixel of 3 bytes can be read and
// written as 4.
constexpr size_t kRowPadding = 16;

uint32_t ReadBe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

struct Chunk {
    uint32_t type = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr;
};

// The chunk at *pos, which moves past it; false when it does not fit in the
// file, its length is out of range or its CRC is wrong.
bool NextChunk(const uint8_t* file, size_t size, size_t* pos, Chunk* chunk) {
    if (size - *pos < 12) return false;
    const uint8_t* p = file + *pos;
    const uint32_t length = ReadBe32(p);
    if (length > kMaxChunkLength || length > size - *pos - 12) return false;
    if (libdeflate_crc32(0, p + 4, size_t{4} + length) != ReadBe32(p + 8 + length)) return false;
    chunk->type = ReadBe32(p + 4);
    chunk->length = length;
    chunk->data = p + 8;
    *pos += size_t{12} + length;
    return true;
}

// The longest IDAT chunk libpng takes for the picture.
uint64_t IdatChunkLimit(uint32_t width, uint32_t height, uint32_t channels) {
    uint64_t row_factor = uint64_t{width} * channels + 1;
    uint64_t limit = height > 0xFFFFFFFFu / row_factor ? kMaxChunkLength : height * row_factor;
    if (row_factor > 32566) row_factor = 32566;
    limit += 6 + 5 * (limit / row_factor + 1);
    if (limit > kMaxChunkLength) limit = kMaxChunkLength;
    return limit < kLibpngChunkLimit ? limit : kLibpngChunkLimit;
}

uint8_t PaethPredictor(int a, int b, int c) {
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int pc = (b - c + a - c) < 0 ? -(b - c + a - c) : (b - c + a - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// One row's filter undone in place, byte by byte: `row` holds the `bytes`
// filtered bytes, `prior` the row above as unfiltered (zeros above the
// first row), `bpp` the bytes of a pixel.
void UnfilterPlain(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp) {
    switch (filter) {
        case 1:
            for (size_t i = bpp; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
            break;
        case 2:
            for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
            break;
        case 3:
            for (size_t i = 0; i < bytes; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0;
                row[i] = static_cast<uint8_t>(row[i] + ((left + prior[i]) >> 1));
            }
            break;
        case 4:
            for (size_t i = 0; i < bytes; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0;
                const int up_left = i >= bpp ? prior[i - bpp] : 0;
                row[i] = static_cast<uint8_t>(row[i] + PaethPredictor(left, prior[i], up_left));
            }
            break;
        default: break;  // none
    }
}

#if defined(__SSE2__)

// The same for pixels of 3 or 4 bytes and the filters that look left (sub,
// average, Paeth), a pixel at a time in 16-bit lanes. A 3-byte pixel is
// read and written as 4 bytes: its fourth lane takes no prediction, so it
// carries the next byte through unchanged (the row buffers have room
// behind them).
template <uint8_t Filter, size_t Bpp>
void UnfilterPixels(uint8_t* row, const uint8_t* prior, size_t bytes) {
    static_assert(Bpp == 3 || Bpp == 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i lanes = _mm_set_epi16(0, 0, 0, 0, Bpp == 4 ? -1 : 0, -1, -1, -1);
    auto load = [](const uint8_t* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    };
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    __m128i a = zero;  // the pixel to the left, unfiltered
    __m128i c = zero;  // the one above it
    __m128i x = load(row);
    for (size_t i = 0; i < bytes; i += Bpp) {
        // The next pixel is read before this one is stored over its first
        // byte (a load that overlaps a store just made waits for it).
        const __m128i next = load(row + i + Bpp);
        const __m128i b = _mm_unpacklo_epi8(load(prior + i), zero);
        __m128i predicted;
        if constexpr (Filter == 1) {
            predicted = a;
        } else if constexpr (Filter == 3) {
            predicted = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
        } else {
            const __m128i bc = _mm_sub_epi16(b, c);
            const __m128i ac = _mm_sub_epi16(a, c);
            const __m128i pa = abs16(bc);
            const __m128i pb = abs16(ac);
            const __m128i pc = abs16(_mm_add_epi16(bc, ac));
            const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
            const __m128i take_c = _mm_cmpgt_epi16(pb, pc);
            const __m128i b_or_c = _mm_or_si128(_mm_andnot_si128(take_c, b), _mm_and_si128(take_c, c));
            predicted = _mm_or_si128(_mm_andnot_si128(not_a, a), _mm_and_si128(not_a, b_or_c));
        }
        if constexpr (Bpp == 3) predicted = _mm_and_si128(predicted, lanes);
        const __m128i value = _mm_add_epi8(x, _mm_packus_epi16(predicted, zero));
        const int32_t stored = _mm_cvtsi128_si32(value);
        std::memcpy(row + i, &stored, 4);
        a = _mm_unpacklo_epi8(value, zero);
        c = b;
        x = next;
    }
}

// A row's filter undone; `bytes` is a whole number of pixels.
template <size_t Bpp>
void UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t bytes) {
    if (filter == 0) return;
    if (filter == 2) {
        size_t i = 0;
        for (; i + 16 <= bytes; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(v, up));
        }
        UnfilterPlain(2, row + i, prior + i, bytes - i, Bpp);
        return;
    }
    if (filter == 1)
        UnfilterPixels<1, Bpp>(row, prior, bytes);
    else if (filter == 3)
        UnfilterPixels<3, Bpp>(row, prior, bytes);
    else
        UnfilterPixels<4, Bpp>(row, prior, bytes);
}

#else

template <size_t Bpp>
void UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t bytes) {
    UnfilterPlain(filter, row, prior, bytes, Bpp);
}

#endif

// Unfiltered PNG pixels into surface pixels: red, green, blue (and alpha,
// an opacity) become blue, green, red and the transparency byte.
void ConvertRgbaRow(uint32_t* out, const uint8_t* in, size_t width) {
    size_t x = 0;
#if defined(__SSE2__)
    const __m128i byte0 = _mm_set1_epi32(0x000000FF);
    const __m128i byte1 = _mm_set1_epi32(0x0000FF00);
    const __m128i byte3 = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        const __m128i red = _mm_slli_epi32(_mm_and_si128(v, byte0), 16);
        const __m128i blue = _mm_and_si128(_mm_srli_epi32(v, 16), byte0);
        const __m128i transparency = _mm_andnot_si128(v, byte3);
        const __m128i pixel = _mm_or_si128(_mm_or_si128(red, blue), _mm_or_si128(_mm_and_si128(v, byte1), transparency));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), pixel);
    }
#endif
    for (; x < width; ++x) {
        const uint8_t* p = in + 4 * x;
        out[x] = static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[0]) << 16 |
                 static_cast<uint32_t>(255 - p[3]) << 24;
    }
}

// Four bytes read for each pixel of three (the row buffers have room
// behind them): red, green, blue and a byte of the next pixel, reversed,
// give blue, green, red in the low three bytes.
void ConvertRgbRow(uint32_t* out, const uint8_t* in, size_t width) {
    for (size_t x = 0; x < width; ++x) {
        uint32_t v;
        std::memcpy(&v, in + 3 * x, 4);
        out[x] = __builtin_bswap32(v) >> 8;
    }
}

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The zlib stream of the image data inflated into `raw`, which holds
// exactly `raw_bytes` (and padding behind). False unless the stream is
// whole, checks out (Adler-32 included) and ends exactly with the data and
// the rows.
bool Inflate(const uint8_t* stream, size_t stream_bytes, uint8_t* raw, size_t raw_bytes) {
    // zlib (as libpng uses it) keeps a window of the size the stream's
    // header names and refuses a match further back; libdeflate looks back
    // over all it has written. The two agree when the window is the largest
    // or holds all the rows.
    if (stream_bytes < 2) return false;
    const unsigned window_bits = (stream[0] >> 4) + 8u;
    if (window_bits > 15) return false;
    if (window_bits < 15 && raw_bytes > (size_t{1} << window_bits)) return false;
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) return false;
    size_t used = 0, written = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(decompressor.get(), stream, stream_bytes, raw, raw_bytes, &used, &written);
    return result == LIBDEFLATE_SUCCESS && used == stream_bytes && written == raw_bytes;
}

}  // namespace

bool DecodePngDirect(const uint8_t* data, size_t size, DxImage& image) {
    if (image.GetDepth() != 32 || !data || size < sizeof kSignature ||
        std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return false;
    size_t pos = sizeof kSignature;
    Chunk header;
    if (!NextChunk(data, size, &pos, &header) || header.type != kIhdr || header.length != kIhdrLength) return false;
    const uint32_t width = ReadBe32(header.data);
    const uint32_t height = ReadBe32(header.data + 4);
    const uint8_t depth = header.data[8], color = header.data[9];
    const uint8_t compression = header.data[10], filtering = header.data[11], interlace = header.data[12];
    if (!IsPictureSizeAccepted(width, height) || depth != 8 || (color != kColorRgb && color != kColorRgba) ||
        compression != 0 || filtering != 0 || interlace != 0)
        return false;
    const size_t bpp = color == kColorRgba ? 4 : 3;
    const uint64_t chunk_limit = IdatChunkLimit(width, height, static_cast<uint32_t>(bpp));

    // IDAT chunks (none empty), then IEND: nothing else.
    std::vector<Chunk> idat;
    size_t stream_bytes = 0;
    for (;;) {
        Chunk chunk;
        if (!NextChunk(data, size, &pos, &chunk)) return false;
        if (chunk.type == kIend) {
            if (chunk.length != 0 || idat.empty()) return false;
            break;
        }
        if (chunk.type != kIdat || chunk.length == 0 || chunk.length > chunk_limit) return false;
        idat.push_back(chunk);
        stream_bytes += chunk.length;
    }
    // One stream, gathered when the chunks split it.
    const uint8_t* stream = idat.front().data;
    PixelBuffer gathered;
    if (idat.size() > 1) {
        if (!gathered.AllocateForOverwrite(stream_bytes + 1)) return false;
        size_t at = 0;
        for (const Chunk& c : idat) {
            if (c.length) std::memcpy(gathered.data() + at, c.data, c.length);
            at += c.length;
        }
        stream = gathered.data();
    }

    const size_t stride = width * bpp;
    const size_t raw_bytes = (stride + 1) * height;
    PixelBuffer raw;
    if (!raw.AllocateForOverwrite(raw_bytes + kRowPadding)) return false;
    if (!Inflate(stream, stream_bytes, raw.data(), raw_bytes)) return false;
    std::memset(raw.data() + raw_bytes, 0, kRowPadding);
    for (size_t y = 0; y < height; ++y)
        if (raw.data()[y * (stride + 1)] >= kFilterCount) return false;

    if (!image.CreateForOverwrite(static_cast<int>(width), static_cast<int>(height))) return false;
    const std::vector<uint8_t> zeros(stride + kRowPadding, 0);
    const uint8_t* prior = zeros.data();
    for (size_t y = 0; y < height; ++y) {
        uint8_t* row = raw.data() + y * (stride + 1);
        const uint8_t filter = row[0];
        ++row;
        auto* out = reinterpret_cast<uint32_t*>(image.GetPixelAddress(0, static_cast<int>(y)));
        if (bpp == 4) {
            UnfilterRow<4>(filter, row, prior, stride);
            ConvertRgbaRow(out, row, width);
        } else {
            UnfilterRow<3>(filter, row, prior, stride);
            ConvertRgbRow(out, row, width);
        }
        prior = row;
    }
    return true;
}

}  // namespace nesu::DxDraw
