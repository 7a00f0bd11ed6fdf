// Writes the seed corpora of the picture fuzz targets: small pictures of
// each kind the decoders take (and a few they refuse), made with the
// libraries' own writers. The fuzzers could not find most of them alone:
// PNG chunks carry checksums, and JPEG and TIFF headers must agree with
// their data.
//   dxdraw_fuzz_seeds <fuzz/corpus folder>
#include <png.h>
#include <tiffio.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>

#include "fuzz/seed_writer.h"
#include "tools/picture_writers/picture_writers.h"

using nesu::pictures::Bytes;

namespace {

// The one writer of the run. main starts it with the command line before the first picture is
// saved, and every seed below reaches it through Save.
nesu::fuzz::SeedWriter g_seeds;

void Save(const std::string& target, const std::string& name, const Bytes& bytes) { g_seeds.Save(target, name, bytes); }

// Test pixels, colour tables and other filler: byte i is i * step, of which the cast keeps the low
// eight bits. Ramp(8, 37) ends with 7 * 37 = 259, stored as 3. The result depends on nothing but
// the arguments, so each run makes the same bytes.
Bytes Ramp(size_t n, int step) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * step);
    return b;
}

// A DIB given to CreateFromDib with its rows apart: the fuzz target takes
// the first byte k and hands the next 40 + 4k bytes as the header block and
// the rest as the rows.
Bytes RowsApart(const Bytes& bmp, uint8_t k) {
    // k must match the bitmap, since the target cuts at 40 + 4k: it is the number of four-byte
    // table entries behind a 40-byte header. Too small a k leaves colours at the front of the
    // rows, too large a one moves pixels into the header block. The 14 bytes left out are the BMP
    // file header, which is not part of a DIB, so bmp must hold at least that many.
    Bytes seed{k};
    seed.insert(seed.end(), bmp.begin() + 14, bmp.end());
    return seed;
}

}  // namespace

// Goes through the formats in turn: BMP, PNG, JPEG, TIFF. The length of each pixel block follows
// from its picture and has to change with it. BMP rows are padded to four bytes, so 3 pixels of 24
// bits take 12 bytes and two rows Ramp(24, ...). PNG rows end on a whole byte, so 9 pixels of 1
// bit take 2 bytes. The JPEG pictures take width * height * channels.
int main(int argc, char** argv) {
    // Without a started writer nothing is made, and the exit status is 2.
    if (!g_seeds.Start(argc, argv)) return 2;
    using nesu::pictures::BmpPicture;
    using nesu::pictures::JpegOptions;
    using nesu::pictures::PngLayout;
    using nesu::pictures::PngPicture;
    using nesu::pictures::TiffPicture;
    using nesu::pictures::WriteBmp;
    using nesu::pictures::WritePngLayout;
    using nesu::pictures::WriteJpeg;
    using nesu::pictures::WritePng;
    using nesu::pictures::WriteTiff;

    // BMP files (and the same bitmaps as packed DIBs for CreateFromDib).
    const std::pair<std::string, Bytes> bmps[] = {
        {"bmp0", WriteBmp(BmpPicture{3, 2, 24, 0, 0, 40, {}, Ramp(24, 11)})},
        {"bmp1", WriteBmp(BmpPicture{3, -2, 32, 0, 0, 40, {}, Ramp(24, 7)})},
        {"bmp2", WriteBmp(BmpPicture{2, 2, 16, 0, 0, 40, {}, Ramp(8, 37)})},
        {"bmp3", WriteBmp(BmpPicture{4, 2, 8, 0, 4, 40, Ramp(16, 17), {0, 1, 2, 3, 3, 2, 1, 0}})},
        {"bmp4", WriteBmp(BmpPicture{8, 1, 1, 0, 2, 108, Ramp(8, 50), {0xA5, 0, 0, 0}})},
        {"bmp_4bit", WriteBmp(BmpPicture{5, 2, 4, 0, 3, 40, Ramp(12, 21), {0x01, 0x22, 0x10, 0, 0x21, 0x02, 0x10, 0}})},
        {"bmp_topdown_8bit", WriteBmp(BmpPicture{3, -2, 8, 0, 3, 40, Ramp(12, 19), {0, 1, 2, 0, 2, 1, 0, 0}})},
        {"bmp_topdown_16bit", WriteBmp(BmpPicture{2, -2, 16, 0, 0, 40, {}, Ramp(8, 41)})},
        {"bmp_topdown_24bit", WriteBmp(BmpPicture{2, -3, 24, 0, 0, 40, {}, Ramp(24, 9)})},
        // biClrUsed 0 with 8 bits: the table has all 256 entries.
        {"bmp_implicit_256", WriteBmp(BmpPicture{4, 1, 8, 0, 0, 40, Ramp(1024, 1), {0, 127, 200, 255}})},
        // BI_BITFIELDS with the masks behind the header.
        {"bmp_bitfields_16", WriteBmp(BmpPicture{2, 2, 16, 3, 0, 40,
                                                 {0x00, 0x7C, 0, 0, 0xE0, 0x03, 0, 0, 0x1F, 0, 0, 0}, Ramp(8, 29)})},
        {"bmp_bitfields_32", WriteBmp(BmpPicture{2, 1, 32, 3, 0, 40,
                                                 {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}, Ramp(8, 23)})},
    };
    // Each bitmap serves two targets: whole as a file, and from byte 14 on as a packed DIB. The
    // first entry is used once more after the loop with k = 0, so it must stay a bitmap with a
    // 40-byte header and no colour table.
    for (const auto& [name, bmp] : bmps) {
        Save("fuzz_dximage_load", name, bmp);
        std::string dib = name;
        // Overwrites the first three letters, so "bmp_4bit" becomes "dib_4bit"; every name in the
        // table therefore has to begin with "bmp".
        dib.replace(0, 3, "dib");
        Save("fuzz_create_from_dib", dib, Bytes(bmp.begin() + 14, bmp.end()));
    }
    // The rows given apart: a plain 40-byte header (k = 0) and one with a
    // table of three colours (k = 3).
    Save("fuzz_create_from_dib", "rows_apart_rgb", RowsApart(bmps[0].second, 0));
    // Three colours take 12 bytes, so the target's cut falls at 40 + 4 * 3 = 52 and leaves the two
    // rows of 4 bytes. The colour count in the header and the k at the end must change together.
    Save("fuzz_create_from_dib", "rows_apart_palette", RowsApart(WriteBmp(BmpPicture{4, 2, 8, 0, 3, 40, Ramp(12, 17),
                                                                              {0, 1, 2, 1, 2, 1, 0, 0}}),
                                                          3));

    // Samples below 8 bits are packed from the high bits down: in the 2-bit "png1", 0x1B is the
    // indices 0, 1, 2, 3 and 0xE4 the same backwards. A transparent colour matters only if a pixel
    // has it: in "png_rgb_trns" the key 0, 21, 42 is the first pixel of Ramp(12, 21).
    const std::pair<std::string, Bytes> pngs[] = {
        {"png0", WritePng(PngPicture{3, 3, PNG_COLOR_TYPE_RGB, 8, false, Ramp(27, 9), {}, {}, {}})},
        {"png1", WritePng(PngPicture{4, 2, PNG_COLOR_TYPE_PALETTE, 2, false, {0x1B, 0xE4}, Ramp(12, 20), {0, 128}, {}})},
        {"png2", WritePng(PngPicture{5, 5, PNG_COLOR_TYPE_GRAY, 2, true, Ramp(10, 29), {}, {}, {}})},
        {"png3", WritePng(PngPicture{2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, Ramp(32, 13), {}, {}, {}})},
        {"png4", WritePng(PngPicture{2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, Ramp(8, 31), {}, {}, {}})},
        {"png5", WritePng(PngPicture{2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {3, 4}, {}, {}, {3}})},
        {"png_palette_1bit", WritePng(PngPicture{9, 2, PNG_COLOR_TYPE_PALETTE, 1, false, {0xA5, 0x80, 0x5A, 0x00},
                                                 Ramp(6, 90), {}, {}})},
        {"png_palette_4bit", WritePng(PngPicture{3, 2, PNG_COLOR_TYPE_PALETTE, 4, false, {0x01, 0x20, 0x23, 0x10},
                                                 Ramp(12, 20), {}, {}})},
        {"png_palette_8bit", WritePng(PngPicture{3, 2, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2, 3, 2, 1},
                                                 Ramp(12, 20), {}, {}})},
        {"png_palette_8bit_trns", WritePng(PngPicture{3, 2, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2, 3, 2, 1},
                                                      Ramp(12, 20), {255, 128, 0}, {}})},
        {"png_rgb_trns", WritePng(PngPicture{2, 2, PNG_COLOR_TYPE_RGB, 8, false, Ramp(12, 21), {}, {}, {0, 21, 42}})},
        {"png_rgb_16bit", WritePng(PngPicture{2, 2, PNG_COLOR_TYPE_RGB, 16, false, Ramp(24, 11), {}, {}, {}})},
        {"png_grey_1bit", WritePng(PngPicture{10, 2, PNG_COLOR_TYPE_GRAY, 1, false, {0xC3, 0x40, 0x3C, 0x80}, {}, {}, {}})},
        {"png_grey_4bit", WritePng(PngPicture{3, 2, PNG_COLOR_TYPE_GRAY, 4, false, {0x1F, 0x80, 0xE7, 0x30}, {}, {}, {}})},
        {"png_grey_16bit", WritePng(PngPicture{2, 2, PNG_COLOR_TYPE_GRAY, 16, false, Ramp(8, 33), {}, {}, {}})},
        {"png_grey_alpha_16bit", WritePng(PngPicture{2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, Ramp(16, 17), {}, {}, {}})},
        {"png_interlaced_rgb", WritePng(PngPicture{9, 9, PNG_COLOR_TYPE_RGB, 8, true, Ramp(243, 7), {}, {}, {}})},
        {"png_interlaced_palette", WritePng(PngPicture{9, 3, PNG_COLOR_TYPE_PALETTE, 4, true, Ramp(15, 17),
                                                       Ramp(48, 5), {}, {}})},
        {"png_interlaced_rgba", WritePng(PngPicture{5, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, Ramp(100, 5), {}, {}, {}})},
        // The loader's own way: 8-bit truecolour, every filter, the stream in
        // several IDAT chunks that end inside rows.
        {"png_rgb_idat_chunks", WritePngLayout(PngPicture{7, 5, PNG_COLOR_TYPE_RGB, 8, false, Ramp(105, 7), {}, {}, {}},
                                               PngLayout{{0, 1, 2, 3, 4}, 16, 6})},
        {"png_rgba_idat_chunks", WritePngLayout(PngPicture{6, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, Ramp(96, 11), {}, {}, {}},
                                                PngLayout{{4, 3, 2, 1}, 9, 6})},
    };
    // These go to the same target as the BMP files; the prefixes "png" and "bmp" keep the names
    // apart.
    for (const auto& [name, png] : pngs) Save("fuzz_dximage_load", name, png);

    Save("fuzz_jpeg_decoder", "colour", WriteJpeg(8, 8, 3, Ramp(192, 5), 75));
    // Nine pixels across are one more than a JPEG block of 8, and three lines fill less than one,
    // so the decoder has to crop on both sides.
    Save("fuzz_jpeg_decoder", "grey", WriteJpeg(9, 3, 1, Ramp(27, 9), 50));
    JpegOptions progressive;
    progressive.progressive = true;
    Save("fuzz_jpeg_decoder", "progressive", WriteJpeg(16, 8, 3, Ramp(384, 3), progressive));
    Save("fuzz_jpeg_decoder", "progressive_grey", WriteJpeg(9, 9, 1, Ramp(81, 3), progressive));
    JpegOptions restarts;
    restarts.restart_rows = 1;
    // The 32 lines make four rows of 8-line coding units, or two of 16-line ones, so a restart
    // interval of one row puts markers inside the scan.
    Save("fuzz_jpeg_decoder", "restart_markers", WriteJpeg(16, 32, 3, Ramp(1536, 1), restarts));
    // 17 by 9 is one more than a multiple of 8 both ways and one more than 16 across, so each
    // sampling ends in partly filled units. With 2 by 2 luma, the second 16-pixel unit holds a
    // single column of the picture. The tuples need one common type for the loop to deduce its
    // list.
    for (auto [name, h, v] : {std::tuple{"sampling_420", 2, 2}, std::tuple{"sampling_422", 2, 1},
                              std::tuple{"sampling_444", 1, 1}}) {
        // Made afresh for each sampling, so neither the progressive nor the restart setting from
        // above carries over.
        JpegOptions sampling;
        sampling.luma_h = h;
        sampling.luma_v = v;
        Save("fuzz_jpeg_decoder", name, WriteJpeg(17, 9, 3, Ramp(459, 2), sampling));
    }

    Save("fuzz_tiff_decoder", "rgb", WriteTiff(TiffPicture{3, 2, 3, 8, PHOTOMETRIC_RGB, 1, false, {}, Ramp(18, 13)}));
    Save("fuzz_tiff_decoder", "rgba", WriteTiff(TiffPicture{2, 3, 4, 8, PHOTOMETRIC_RGB, 2, true, {}, Ramp(24, 11)}));
    // With MINISWHITE 0 is white, so this ramp runs from white towards black; "grey_black_is_zero"
    // below covers the opposite reading.
    Save("fuzz_tiff_decoder", "grey",
         WriteTiff(TiffPicture{4, 2, 1, 8, PHOTOMETRIC_MINISWHITE, 0, false, {}, Ramp(8, 30)}));
    // A TIFF colour map has 3 * 2^bits entries of 16 bits, here 48 for 4-bit pixels. The largest,
    // 47 * 1361 = 63967, still fits, so the values rise without wrapping.
    std::vector<uint16_t> map(3 * 16);
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(i * 1361);
    Save("fuzz_tiff_decoder", "palette",
         WriteTiff(TiffPicture{4, 2, 1, 4, PHOTOMETRIC_PALETTE, 0, false, map, {0x01, 0x23, 0x45, 0x67}}));
    std::vector<uint16_t> map8(3 * 256);
    // For the first 256 entries i * 257 repeats i in both bytes, 7 giving 0x0707. From 256 on the
    // product passes 65535 and the cast wraps it: 263 gives 0x0807.
    for (size_t i = 0; i < map8.size(); ++i) map8[i] = static_cast<uint16_t>(i * 257);
    Save("fuzz_tiff_decoder", "palette_8bit",
         WriteTiff(TiffPicture{3, 2, 1, 8, PHOTOMETRIC_PALETTE, 0, false, map8, {0, 7, 255, 128, 3, 9}}));
    Save("fuzz_tiff_decoder", "grey_black_is_zero",
         WriteTiff(TiffPicture{4, 2, 1, 8, PHOTOMETRIC_MINISBLACK, 0, false, {}, Ramp(8, 31)}));
    Save("fuzz_tiff_decoder", "grey_alpha",
         WriteTiff(TiffPicture{3, 2, 2, 8, PHOTOMETRIC_MINISBLACK, 0, true, {}, Ramp(12, 21)}));
    // The same 8 by 8 pixels, 192 bytes, go through each codec, so these seeds differ in
    // compression alone. The size is exactly one JPEG block.
    for (auto [name, compression] : {std::pair{"lzw", COMPRESSION_LZW}, std::pair{"packbits", COMPRESSION_PACKBITS},
                                     std::pair{"deflate", COMPRESSION_ADOBE_DEFLATE},
                                     std::pair{"jpeg", COMPRESSION_JPEG}}) {
        TiffPicture picture{8, 8, 3, 8, PHOTOMETRIC_RGB, 8, false, {}, Ramp(192, 3)};
        picture.compression = compression;
        Save("fuzz_tiff_decoder", name, WriteTiff(picture));
    }
    // The same picture as "rgb" with the byte order turned round, which changes how the header,
    // the tags and other multi-byte numbers are stored but not the 8-bit samples.
    TiffPicture big_endian{3, 2, 3, 8, PHOTOMETRIC_RGB, 1, false, {}, Ramp(18, 13)};
    big_endian.big_endian = true;
    Save("fuzz_tiff_decoder", "big_endian", WriteTiff(big_endian));
    TiffPicture planes{3, 2, 3, 8, PHOTOMETRIC_RGB, 0, false, {}, Ramp(18, 13)};
    // Each colour channel is stored as a plane of its own rather than interleaved pixel by pixel,
    // so a decoder has to gather a pixel from three places.
    planes.separate_planes = true;
    Save("fuzz_tiff_decoder", "separate_planes", WriteTiff(planes));
    return 0;
}
