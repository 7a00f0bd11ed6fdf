// The PNG loader's own decoding of the common pictures against libpng's:
// a generated corpus of every colour type, depth, filter and interlacing
// must give the same pixels through the loader as through libpng, and
// every damaged or unusual file the same picture or the same failure with
// the same debug lines.
#include "dxdraw/image/png_direct.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/image/image.h"
#include "dxdraw/image/png_decoder.h"
#include "lib/debug.h"
#include "tools/picture_writers/picture_writers.h"

namespace nesu::DxDraw {
namespace {

using pictures::Bytes;
using pictures::PngLayout;
using pictures::PngPicture;

// What a decoding gave: its result, the image and the debug output.
struct Decoded {
    // With these defaults a failed load that leaves its image empty still has a comparable value,
    // with result 0 and no pixels.
    int result = 0;
    int width = 0, rows = 0;
    uint32_t bits = 0;
    Bytes pixels;
    std::u16string lines;

    // Member-wise comparison takes in the pixels and the debug text too, so one equality check
    // covers a good picture and a failure with its messages alike.
    bool operator==(const Decoded&) const = default;
};

// Has to run while the capture and the image are still alive, so both callers build their result
// from it in the return statement. Pixels are read only when the image has some; otherwise the
// vector stays empty.
Decoded Describe(int result, const DxImage& image, const DebugCapture& capture) {
    Decoded d;
    d.result = result;
    d.width = image.GetWidth();
    d.rows = image.GetRowCount();
    d.bits = image.GetBitCount();
    if (image.HasPixels()) d.pixels.assign(image.GetPixels(), image.GetPixels() + image.GetPixelBytes());
    d.lines = capture.text();
    return d;
}

// The loader as the game calls it.
Decoded ThroughLoader(const Bytes& file) {
    // The capture is opened before the image and the load, so whatever the load writes to the
    // debug output lands in this result and not in that of an earlier decoding.
    DebugCapture capture;
    DxImage image(32);
    const int result = image.LoadFromMemory(file.data(), file.size());
    return Describe(result, image, capture);
}

// libpng alone, then the packed DIB into a 32-bit image.
Decoded ThroughLibpng(const Bytes& file) {
    DebugCapture capture;
    DxImage image(32);
    // An empty DIB converts to false. The image is then left as constructed and the result is 0,
    // which is what a failed load through the loader has to equal.
    const PackedDib dib = LoadPng(file.data(), file.size());
    const int result = dib ? image.CreateFromDib(dib.data(), dib.size()) : 0;
    return Describe(result, image, capture);
}

// Asks only whether the direct decoder accepts the file. The image is thrown away, and the pixels
// are compared separately through ThroughLoader.
bool TakesDirectWay(const Bytes& file) {
    DxImage image(32);
    return DecodePngDirect(file.data(), file.size(), image);
}

// Samples per pixel. Grey and palette pictures both fall to the default, since a palette pixel is
// a single index.
int Channels(int color_type) {
    switch (color_type) {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

// Random rows with the values that test the filters' edges: the ends of
// the byte range and runs of equal neighbours (ties in the Paeth choice).
Bytes RandomRows(int width, int height, int color_type, int depth, std::mt19937& rng, int palette_entries = 0) {
    // Rows are packed and rounded up to whole bytes: 13 grey pixels of 1 bit need (13 + 7) / 8 = 2
    // bytes, 13 RGB pixels of 8 bits need 39.
    const size_t row_bytes = (static_cast<size_t>(Channels(color_type)) * depth * width + 7) / 8;
    Bytes rows(row_bytes * static_cast<size_t>(height));
    const uint8_t edges[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
    for (size_t i = 0; i < rows.size(); ++i) {
        // A quarter of the bytes come from the edge values, a quarter repeat the byte directly
        // above, and half are random. The first row has nothing above it and takes 0 there, the
        // value PNG filters assume for a missing row.
        switch (rng() % 4) {
            case 0: rows[i] = edges[rng() % sizeof edges]; break;
            case 1: rows[i] = i >= row_bytes ? rows[i - row_bytes] : 0; break;
            default: rows[i] = static_cast<uint8_t>(rng()); break;
        }
    }
    // The random bytes above may hold indices past the end of the palette, so each pixel is
    // overwritten here. palette_entries must be above zero for this colour type, as it is the
    // divisor below.
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        // Every index within the palette.
        for (size_t y = 0; y < static_cast<size_t>(height); ++y)
            for (int x = 0; x < width; ++x) {
                const size_t bit = static_cast<size_t>(x) * depth;
                uint8_t& byte = rows[y * row_bytes + bit / 8];
                // Pixels fill a byte from its high bits down. At depth 4, x = 3 starts at bit 12,
                // so it lies in byte 1 with shift 8 - 4 - 4 = 0, the low half.
                const int shift = 8 - depth - static_cast<int>(bit % 8);
                const int index = static_cast<int>(rng() % static_cast<unsigned>(palette_entries));
                // Only this pixel's bits are cleared and replaced, so its neighbours in the byte
                // survive. Padding bits after the last pixel of a row keep their random values.
                byte = static_cast<uint8_t>((byte & ~(((1 << depth) - 1) << shift)) | index << shift);
            }
    }
    return rows;
}

// Palette, transparency and interlacing stay at their defaults; tests that need them set the
// fields afterwards.
PngPicture Picture(int width, int height, int color_type, int depth, Bytes rows) {
    PngPicture p;
    p.width = width;
    p.height = height;
    p.color_type = color_type;
    p.bit_depth = depth;
    p.rows = std::move(rows);
    return p;
}

TEST(PngDirectTest, CommonPicturesGiveLibpngsPixels) {
    // The seed is fixed and the generator's output is used through plain remainders, not library
    // distributions, so the same pictures arise with every standard library.
    std::mt19937 rng(30);
    struct Size {
        int width, height;
    };
    // One-pixel widths leave every pixel without a left neighbour, and one-pixel heights leave
    // every row without one above. The odd widths give rows that end off the usual word
    // boundaries.
    const Size sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 5}, {5, 3}, {17, 13}, {64, 4}, {131, 7}};
    // Every filter alone (on the first row, with no row above, and on the
    // rows after), and the filters in turn so that each follows each.
    const std::vector<std::vector<uint8_t>> filter_orders = {{0}, {1}, {2}, {3}, {4}, {0, 1, 2, 3, 4}, {4, 2, 0, 3, 1}};
    // One IDAT chunk, and chunks that end inside rows and inside pixels.
    const size_t chunk_sizes[] = {0, 1, 7, 50};
    // Counted so that the check after the loops proves every combination ran.
    int decoded = 0;
    for (int color_type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
        for (const Size& size : sizes) {
            for (const auto& filters : filter_orders) {
                for (size_t chunk : chunk_sizes) {
                    const PngPicture picture =
                        Picture(size.width, size.height, color_type, 8, RandomRows(size.width, size.height, color_type, 8, rng));
                    PngLayout layout;
                    layout.filters = filters;
                    layout.idat_bytes = chunk;
                    const Bytes file = pictures::WritePngLayout(picture, layout);
                    SCOPED_TRACE(testing::Message() << "colour " << color_type << ", " << size.width << " x "
                                                    << size.height << ", filter " << int(filters[0]) << " first of "
                                                    << filters.size() << ", chunks of " << chunk);
                    // Without this check a file the direct decoder turned down would be decoded by
                    // libpng on both sides, and the comparison below would pass without testing
                    // anything.
                    ASSERT_TRUE(TakesDirectWay(file));
                    const Decoded ours = ThroughLoader(file);
                    // Two equal failures would also compare equal, so success is required before
                    // the comparison.
                    ASSERT_EQ(ours.result, 1);
                    EXPECT_TRUE(ours.lines.empty());
                    ASSERT_EQ(ours, ThroughLibpng(file));
                    ++decoded;
                }
            }
        }
    }
    // Two colour types, nine sizes, seven filter orders and four chunk sizes make 504 pictures.
    // Adding an entry to one of the lists means changing its factor here.
    EXPECT_EQ(decoded, 2 * 9 * 7 * 4);
}

TEST(PngDirectTest, LargerPicturesAndLibpngsOwnFilesGiveLibpngsPixels) {
    // Rows long enough for the wide loops, as libpng's writer chooses the
    // filters, and split in its usual 8 KiB chunks.
    std::mt19937 rng(7);
    for (int color_type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
        SCOPED_TRACE(color_type);
        // Rows of 803 pixels are 2409 or 3212 bytes long, neither a multiple of 16, so a loop that
        // takes 16 bytes at a time also has a remainder to handle.
        PngPicture picture = Picture(803, 61, color_type, 8, RandomRows(803, 61, color_type, 8, rng));
        const Bytes file = pictures::WritePng(picture);
        ASSERT_TRUE(TakesDirectWay(file));
        const Decoded ours = ThroughLoader(file);
        ASSERT_EQ(ours.result, 1);
        EXPECT_EQ(ours, ThroughLibpng(file));
    }
}

TEST(PngDirectTest, EveryOtherKindIsLibpngsAndDecodesAsBefore) {
    std::mt19937 rng(5);
    struct Kind {
        const char* name;
        int color_type, depth;
        bool interlaced;
        // Stays 0 for kinds without a palette; RandomRows then skips its index pass and no palette
        // bytes are made.
        int palette_entries = 0;
        bool trns = false;
    };
    const Kind kinds[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false},
        {"grey 8 with tRNS", PNG_COLOR_TYPE_GRAY, 8, false, 0, true},
        {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"grey and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
        {"truecolour 16", PNG_COLOR_TYPE_RGB, 16, false},
        {"truecolour and alpha 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
        {"truecolour 8 with tRNS", PNG_COLOR_TYPE_RGB, 8, false, 0, true},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, 2},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false, 3},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, 11},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, 200},
        {"palette 8 with tRNS", PNG_COLOR_TYPE_PALETTE, 8, false, 40, true},
        {"interlaced truecolour 8", PNG_COLOR_TYPE_RGB, 8, true},
        {"interlaced truecolour and alpha 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
        {"interlaced grey 2", PNG_COLOR_TYPE_GRAY, 2, true},
        {"interlaced palette 4 with tRNS", PNG_COLOR_TYPE_PALETTE, 4, true, 9, true},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        PngPicture picture = Picture(13, 11, k.color_type, k.depth,
                                     RandomRows(13, 11, k.color_type, k.depth, rng, k.palette_entries));
        // Three bytes for each entry, so the loop does nothing for kinds without a palette.
        for (int i = 0; i < 3 * k.palette_entries; ++i) picture.palette.push_back(static_cast<uint8_t>(rng()));
        // Gives alpha to the first four entries only. PNG treats palette entries beyond the tRNS
        // list as opaque, so both cases are present in one picture.
        if (k.trns && k.color_type == PNG_COLOR_TYPE_PALETTE) picture.trns_alpha = {0, 99, 255, 3};
        // The key is the first sample of the picture, so at least the top left pixel is sure to
        // match it. The truecolour key below is chosen the same way.
        if (k.trns && k.color_type == PNG_COLOR_TYPE_GRAY) picture.trns_value = {picture.rows[0]};
        if (k.trns && k.color_type == PNG_COLOR_TYPE_RGB)
            picture.trns_value = {picture.rows[0], picture.rows[1], picture.rows[2]};
        picture.interlaced = k.interlaced;
        Bytes file;
        if (k.interlaced) {
            file = pictures::WritePng(picture);
        } else {
            PngLayout layout;
            // Eleven rows take the five filters in turn, so each is used at least twice, and
            // 9-byte chunks split the stream inside rows.
            layout.filters = {0, 1, 2, 3, 4};
            layout.idat_bytes = 9;
            file = pictures::WritePngLayout(picture, layout);
        }
        // These kinds must be left to libpng, which makes the comparison below a check that the
        // loader passes them on unchanged.
        EXPECT_FALSE(TakesDirectWay(file));
        const Decoded ours = ThroughLoader(file);
        EXPECT_EQ(ours.result, 1);
        EXPECT_EQ(ours, ThroughLibpng(file));
        if (k.trns && k.color_type == PNG_COLOR_TYPE_RGB) {
            // 32 bits, the key colour invisible and the rest opaque.
            EXPECT_EQ(ours.bits, 32u);
            DxImage image(32);
            ASSERT_EQ(image.LoadFromMemory(file.data(), file.size()), 1);
            // The stored fourth byte runs opposite to PNG alpha: 255 marks the invisible key
            // colour and 0 an opaque pixel. The key was taken from this pixel, so it must read
            // 255.
            EXPECT_EQ(image.GetPixelAddress(0, 0)[3], 255);
            for (int x = 0; x < 13; ++x) {
                const uint8_t* rgb = picture.rows.data() + 3 * x;
                // Compares colours rather than positions, because the random row may repeat the
                // key colour further along.
                const bool key = rgb[0] == picture.rows[0] && rgb[1] == picture.rows[1] && rgb[2] == picture.rows[2];
                EXPECT_EQ(image.GetPixelAddress(x, 0)[3], key ? 255 : 0) << x;
            }
        }
    }
}

// A common picture, 13 x 7 with alpha, its stream in chunks of 40 bytes.
PngPicture BasePicture() {
    // Seeded afresh on each call, so every caller gets the identical picture.
    std::mt19937 rng(11);
    return Picture(13, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8, RandomRows(13, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8, rng));
}

PngLayout BaseLayout() {
    PngLayout layout;
    // Over the seven rows the filters run 1, 4, 2, 3, 0, 1, 4.
    layout.filters = {1, 4, 2, 3, 0};
    layout.idat_bytes = 40;
    return layout;
}

// A file of the base picture's IHDR (as given), the IDAT chunks of `stream`
// and the chunks of `after_idat`, then IEND.
Bytes Assemble(const Bytes& ihdr, const Bytes& stream, size_t chunk_bytes = 40) {
    Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
    pictures::AppendPngChunk(file, "IHDR", ihdr);
    // The last chunk takes what is left, and an empty stream gives no IDAT at all. chunk_bytes
    // must not be zero, or the offset would never advance. The default of 40 matches BaseLayout,
    // which the comparison with the layout writer's file relies on.
    for (size_t at = 0; at < stream.size(); at += chunk_bytes)
        pictures::AppendPngChunk(file, "IDAT", Bytes(stream.begin() + static_cast<ptrdiff_t>(at),
                                                     stream.begin() + static_cast<ptrdiff_t>(std::min(stream.size(), at + chunk_bytes))));
    pictures::AppendPngChunk(file, "IEND", {});
    return file;
}

// Builds the 13 header bytes without checking them, so the tests can state impossible values. The
// defaults describe 8-bit truecolour with alpha, not interlaced.
Bytes Ihdr(uint32_t width, uint32_t height, uint8_t depth = 8, uint8_t color = 6, uint8_t compression = 0,
           uint8_t filter = 0, uint8_t interlace = 0) {
    Bytes h;
    // Both sizes go in with the high byte first: a width of 13 becomes 0, 0, 0, 13.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<uint8_t>(v >> shift));
    h.insert(h.end(), {depth, color, compression, filter, interlace});
    return h;
}

// The offset of the first chunk of `type`.
size_t FindChunk(const Bytes& file, const char* type) {
    // Starts behind the 8-byte signature and goes on only while a whole length and type can be
    // read.
    for (size_t pos = 8; pos + 8 <= file.size();) {
        const uint32_t length = static_cast<uint32_t>(file[pos] << 24 | file[pos + 1] << 16 | file[pos + 2] << 8 | file[pos + 3]);
        // The result is the position of the chunk's length field. The type begins 4 bytes and the
        // data 8 bytes further on.
        if (std::memcmp(file.data() + pos + 4, type, 4) == 0) return pos;
        // Length, type and CRC add 12 bytes to the data: the 13-byte IHDR at 8 is followed by a
        // chunk at 8 + 12 + 13 = 33.
        pos += 12 + length;
    }
    ADD_FAILURE() << "no " << type;
    return 0;
}

// Inserts a chunk in front of the chunk at `pos`.
Bytes WithChunkAt(const Bytes& file, size_t pos, const char type[4], const Bytes& data) {
    // `pos` has to be a chunk boundary, such as FindChunk returns; anywhere else the new chunk
    // would split an existing one.
    Bytes chunk;
    pictures::AppendPngChunk(chunk, type, data);
    Bytes out(file.begin(), file.begin() + static_cast<ptrdiff_t>(pos));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), file.begin() + static_cast<ptrdiff_t>(pos), file.end());
    return out;
}

// A zlib stream of one block of literals in the fixed codes, which no
// encoder would choose for these bytes: from 144 up a literal takes 9 bits.
Bytes FixedCodeStream(const Bytes& data) {
    Bytes out = {0x78, 0x01};
    uint32_t bits = 0;
    int count = 0;
    // Deflate fills each byte from its lowest bit up, so a byte is pushed once eight bits have
    // gathered and the rest waits in `bits` for the next call.
    auto put = [&](uint32_t value, int n) {  // value's low n bits, first bit first
        for (int i = 0; i < n; ++i) {
            bits |= ((value >> i) & 1u) << count;
            if (++count == 8) {
                out.push_back(static_cast<uint8_t>(bits));
                bits = 0;
                count = 0;
            }
        }
    };
    auto put_code = [&](uint32_t code, int n) {  // Huffman codes go most significant bit first
        for (int i = n - 1; i >= 0; --i) put((code >> i) & 1u, 1);
    };
    put(1, 1);  // the last block
    put(1, 2);  // fixed codes
    for (uint8_t v : data) {
        // Literals 0 to 143 have the 8-bit codes 0x30 to 0xBF, and 144 to 255 the 9-bit codes
        // 0x190 to 0x1FF.
        if (v < 144)
            put_code(0x30u + v, 8);
        else
            put_code(0x190u + (v - 144u), 9);
    }
    put_code(0, 7);  // end of block
    // The last partial byte is filled up with zero bits, because the checksum after it starts on a
    // byte boundary.
    if (count) out.push_back(static_cast<uint8_t>(bits));
    // The checksum covers the uncompressed bytes and is stored high byte first.
    const uint32_t adler = static_cast<uint32_t>(adler32(1, data.data(), static_cast<uInt>(data.size())));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
    return out;
}

TEST(PngDirectTest, AnythingUnusualGivesWhatLibpngGives) {
    const PngPicture picture = BasePicture();
    const PngLayout layout = BaseLayout();
    const Bytes good = pictures::WritePngLayout(picture, layout);
    ASSERT_TRUE(TakesDirectWay(good));
    const Bytes ihdr = Ihdr(13, 7);
    const Bytes rows = pictures::FilterPngRows(picture, layout);
    const Bytes stream = pictures::ZlibCompress(rows, 6);
    // Shows that the pieces put together here rebuild the accepted file byte for byte. Each case
    // made from them below therefore differs from a good file only by its intended change.
    ASSERT_EQ(Assemble(ihdr, stream), good);

    // Changes one bit and leaves the stored CRCs as they were. Offset 12 falls on the first letter
    // of the IHDR type, which that chunk's CRC covers; the last byte of the file belongs to the
    // CRC of IEND.
    auto flipped = [&](size_t at) {
        Bytes f = good;
        f[at] ^= 0x20;
        return f;
    };
    // Compresses and wraps the changed rows anew, so checksums and chunk CRCs agree with them and
    // only the row data itself is unusual.
    auto restream = [&](Bytes data) { return Assemble(ihdr, pictures::ZlibCompress(data, 6)); };
    Bytes bad_adler = stream;
    // The stream ends with its Adler-32, so this spoils the checksum alone. Assemble writes the
    // chunks afterwards, with the bad byte as part of their data.
    bad_adler.back() ^= 1;
    // Drops one full row: 13 pixels of 4 bytes and the filter byte, 53 of the 371 bytes.
    Bytes short_rows(rows.begin(), rows.end() - 13 * 4 - 1);
    Bytes long_rows = rows;
    long_rows.insert(long_rows.end(), {0, 1, 2, 3});
    Bytes bad_filter = rows;
    // Offset 3 * 53 = 159 is the filter byte of the fourth row; the filters PNG defines end at 4.
    bad_filter[3 * (13 * 4 + 1)] = 5;
    Bytes trailing = stream;
    trailing.insert(trailing.end(), {1, 2, 3});
    // The zlib header's second byte with the given flags and its check bits.
    auto header_check = [](uint8_t cmf, uint8_t flags) {
        // The two header bytes, read as one big-endian number, must be a multiple of 31. For 0x08
        // and flags 0, 2048 % 31 is 2, so 29 is added and 0x081D = 2077 = 67 * 31. The outer
        // remainder adds 0 when the number already divides. The low five bits of `flags` must be
        // clear, as the check value goes there.
        return static_cast<uint8_t>(flags + (31 - (cmf * 256 + flags) % 31) % 31);
    };
    Bytes dictionary = stream;
    // Keeps the two level bits and sets the preset dictionary flag, with the check bits made right
    // again so that the header itself is still valid.
    dictionary[1] = header_check(dictionary[0], static_cast<uint8_t>((dictionary[1] & 0xC0) | 0x20));
    // A stream made with a 32 KiB window, its header claiming 256 bytes:
    // zlib refuses the matches that reach further back.
    Bytes wide_rows;
    for (int i = 0; i < 3000; ++i) wide_rows.push_back(static_cast<uint8_t>(i * 7 % 251));
    // A row is one filter byte and 3000 data bytes, the 1000 RGB pixels of wide_ihdr. The same row
    // repeated four times lies 3001 bytes back, well beyond a 256-byte window.
    Bytes wide = Bytes(1, 0);
    wide.insert(wide.end(), wide_rows.begin(), wide_rows.end());
    Bytes repeated;
    for (int y = 0; y < 4; ++y) repeated.insert(repeated.end(), wide.begin(), wide.end());
    Bytes narrow_window = pictures::ZlibCompress(repeated, 9);
    narrow_window[0] = 0x08;  // CINFO 0, deflate
    narrow_window[1] = header_check(0x08, 0);
    // zlib's own streams with a window of 512 bytes, and with fixed codes
    // only: random bytes from 144 up take 9 bits each, more than libpng
    // allows for the rows of the base picture in one chunk.
    auto deflate_with = [](const Bytes& data, int window_bits, int strategy) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, window_bits, 8, strategy);
        // deflateBound depends on the parameters set by deflateInit2, so it is asked afterwards.
        // With this much room a single Z_FINISH call can write the whole stream, which is then cut
        // to total_out.
        Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, 0);
        z.next_in = const_cast<uint8_t*>(data.data());
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    };
    // Here header and matches agree on the 512-byte window, so the stream is valid; the direct
    // decoder still has to leave it to libpng.
    const Bytes small_window = deflate_with(repeated, 9, Z_DEFAULT_STRATEGY);
    Bytes high_bytes;
    {
        std::mt19937 rng(3);
        for (int y = 0; y < 7; ++y) {
            high_bytes.push_back(0);
            // Values run from 144 to 255, so each costs 9 bits in the fixed codes.
            for (int i = 0; i < 13 * 4; ++i) high_bytes.push_back(static_cast<uint8_t>(144 + rng() % 112));
        }
    }
    // The 371 bytes grow to 424: 3 bits of block header, 7 filter bytes of 8 bits, 364 values of 9
    // and a 7-bit end make 418 bytes, plus 2 of header and 4 of checksum. The case passes the
    // stream's size as chunk size to keep it in one IDAT.
    const Bytes expanded = FixedCodeStream(high_bytes);
    const Bytes wide_ihdr = Ihdr(1000, 4, 8, 2);
    // Cut exactly in front of IEND, so the variants below can add chunks of their own before
    // closing the file again.
    Bytes no_iend(good.begin(), good.begin() + static_cast<ptrdiff_t>(FindChunk(good, "IEND")));
    Bytes iend_with_data = no_iend;
    pictures::AppendPngChunk(iend_with_data, "IEND", {0});
    Bytes after_iend = good;
    pictures::AppendPngChunk(after_iend, "IDAT", {1, 2, 3});
    Bytes extra_idat = no_iend;
    pictures::AppendPngChunk(extra_idat, "IDAT", {1, 2, 3});
    pictures::AppendPngChunk(extra_idat, "IEND", {});
    Bytes empty_idat = no_iend;
    pictures::AppendPngChunk(empty_idat, "IDAT", {});
    pictures::AppendPngChunk(empty_idat, "IEND", {});
    Bytes huge_length = good;
    // Sets the top byte of the length field, which takes the length past the 2^31 - 1 that PNG
    // allows.
    huge_length[FindChunk(good, "IDAT")] = 0x80;
    const size_t first_idat = FindChunk(good, "IDAT");
    Bytes signature0 = good;
    signature0[0] = 'x';
    Bytes signature7 = good;
    signature7[7] = 0;

    struct Case {
        const char* name;
        Bytes file;
    };
    // Some of these files are valid and some are broken. The loop asks only for agreement with
    // libpng, so a case needs no expected result of its own. The size cases lie just past the
    // bounds: 8193 is one pixel too wide, and 8192 x 4097 is one row of 8192 pixels over 32 Mi.
    const Case cases[] = {
        {"signature byte 0", signature0},
        {"signature byte 7", signature7},
        {"IHDR CRC", flipped(12)},
        {"IDAT CRC", flipped(first_idat + 20)},
        {"IEND CRC", flipped(good.size() - 1)},
        {"Adler-32", Assemble(ihdr, bad_adler)},
        {"stream a row short", restream(short_rows)},
        {"stream longer than the rows", restream(long_rows)},
        {"bytes behind the stream", Assemble(ihdr, trailing)},
        {"an IDAT behind the stream", extra_idat},
        {"an empty IDAT", empty_idat},
        {"a preset dictionary", Assemble(ihdr, dictionary)},
        {"matches beyond the declared window", Assemble(wide_ihdr, narrow_window, 200)},
        {"a small window declared and kept to", Assemble(wide_ihdr, small_window, 200)},
        {"an IDAT longer than libpng's estimate for the rows", Assemble(ihdr, expanded, expanded.size())},
        {"filter 5", restream(bad_filter)},
        {"no IEND", no_iend},
        {"IEND with data", iend_with_data},
        {"a chunk after IEND", after_iend},
        {"chunk length over 31 bits", huge_length},
        {"cut inside IDAT", Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(first_idat + 30))},
        {"tEXt", WithChunkAt(good, first_idat, "tEXt", {'a', 0, 'b'})},
        {"gAMA", WithChunkAt(good, first_idat, "gAMA", {0, 0, 0xB1, 0x8F})},
        {"pHYs", WithChunkAt(good, first_idat, "pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1})},
        {"sRGB", WithChunkAt(good, first_idat, "sRGB", {0})},
        {"a suggested palette", WithChunkAt(good, first_idat, "PLTE", {1, 2, 3})},
        {"tRNS", WithChunkAt(good, first_idat, "tRNS", {0, 1, 0, 2, 0, 3})},
        {"an unknown ancillary chunk", WithChunkAt(good, first_idat, "prVt", {9})},
        {"an unknown critical chunk", WithChunkAt(good, first_idat, "ABCD", {9})},
        {"a bad chunk name", WithChunkAt(good, first_idat, "a1cd", {9})},
        {"IHDR of 14 bytes", [&] {
             Bytes h = ihdr;
             h.push_back(0);
             return Assemble(h, stream);
         }()},
        {"width 0", Assemble(Ihdr(0, 7), stream)},
        {"width 8193", Assemble(Ihdr(8193, 7), stream)},
        {"more pixels than taken", Assemble(Ihdr(8192, 4097), stream)},
        {"compression 1", Assemble(Ihdr(13, 7, 8, 6, 1), stream)},
        {"filter method 1", Assemble(Ihdr(13, 7, 8, 6, 0, 1), stream)},
        {"interlace 2", Assemble(Ihdr(13, 7, 8, 6, 0, 0, 2), stream)},
        {"depth 8 of colour type 5", Assemble(Ihdr(13, 7, 8, 5), stream)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded expected = ThroughLibpng(c.file);
        // Compares result, size, pixels and debug lines together, so a failure has to be reported
        // with libpng's own messages and reported just once.
        EXPECT_EQ(ThroughLoader(c.file), expected);
        // Only a chunk that libpng never reads leaves the file to the direct
        // way, which then gives libpng's picture.
        if (std::string(c.name) != "a chunk after IEND") {
            // The exception is found by the case's name, so renaming that case means changing the
            // string in the condition too.
            EXPECT_FALSE(TakesDirectWay(c.file));
        }
    }
}

TEST(PngDirectTest, DirectPicturesAreWholeSurfaces) {
    const Bytes file = pictures::WritePngLayout(BasePicture(), BaseLayout());
    DxSurface* surface = CreateSurface(32);
    ASSERT_EQ(surface->LoadFromMemory(file.data(), file.size()), 1);
    // Read after loading, since the expected clip is the size of the picture, 13 x 7.
    const RECT clip = surface->GetClipRect();
    EXPECT_EQ(clip.right, 13);
    EXPECT_EQ(clip.bottom, 7);
    // Gives up the surface from CreateSurface, after its last use.
    surface->Release();
}

}  // namespace
}  // namespace nesu::DxDraw
