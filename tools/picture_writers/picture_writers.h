// Picture files written by the demo-data tool, the loader tests and the
// fuzz seeds: PNG, JPEG and TIFF through the libraries' own writers, BMP
// and PNG files of a chosen layout by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nesu::pictures {

using Bytes = std::vector<uint8_t>;

struct PngPicture {
    int width = 1;
    int height = 1;
    int color_type = 2;  // PNG_COLOR_TYPE_*
    int bit_depth = 8;
    bool interlaced = false;
    // Raw PNG rows, height x (bytes of one row), in the file's own format.
    Bytes rows;
    // Palette entries as red, green, blue triples.
    Bytes palette;
    // tRNS: alpha per palette entry, or one grey / RGB value (16-bit words).
    Bytes trns_alpha;
    std::vector<uint16_t> trns_value;
};
Bytes WritePng(const PngPicture& picture);

// A PNG put together here rather than by libpng, for files whose layout
// matters to a test: row y filtered with filters[y % filters.size()]
// (0 none, 1 sub, 2 up, 3 average, 4 Paeth; empty: none), the zlib stream
// split into IDAT chunks of at most `idat_bytes` bytes (0: one chunk).
// Any colour type and depth; never interlaced (picture.interlaced is
// ignored).
struct PngLayout {
    std::vector<uint8_t> filters;
    size_t idat_bytes = 0;
    int zlib_level = 6;
};
Bytes WritePngLayout(const PngPicture& picture, const PngLayout& layout);

// The rows of a picture filtered as a layout says, each behind its filter
// byte: the data that a PNG's zlib stream holds.
Bytes FilterPngRows(const PngPicture& picture, const PngLayout& layout);
// The zlib stream of `data` at the given level.
Bytes ZlibCompress(const Bytes& data, int level);
// Appends a chunk (length, type, data, CRC) to a PNG file.
void AppendPngChunk(Bytes& file, const char type[4], const Bytes& data);

// JPEG of `components` 3 (RGB rows) or 1 (grey rows), top row first.
Bytes WriteJpeg(int width, int height, int components, const Bytes& rows, int quality = 100);

struct JpegOptions {
    int quality = 75;
    bool progressive = false;
    int restart_rows = 0;  // a restart marker every so many MCU rows (0: none)
    // Sampling of the luma against the chroma of colour pictures: 2 x 2 is
    // 4:2:0, 2 x 1 4:2:2, 1 x 1 4:4:4.
    int luma_h = 2;
    int luma_v = 2;
};
Bytes WriteJpeg(int width, int height, int components, const Bytes& rows, const JpegOptions& options);

struct TiffPicture {
    int width = 1;
    int height = 1;
    int samples = 3;           // samples per pixel
    int bits = 8;              // bits per sample
    int photometric = 2;       // PHOTOMETRIC_*
    int rows_per_strip = 0;    // 0: the whole picture in one strip
    bool extra_alpha = false;  // the fourth sample is unassociated alpha
    // Colour map (photometric 3): 3 x 2^bits 16-bit entries, red then green then blue.
    std::vector<uint16_t> color_map;
    Bytes rows;  // packed rows, top row first, samples of a pixel together
    int compression = 1;           // COMPRESSION_*: 1 none, 5 LZW, 8 Deflate, 7 JPEG, 32773 PackBits
    bool separate_planes = false;  // each sample in a plane of its own
    bool big_endian = false;       // "MM" byte order
};
Bytes WriteTiff(const TiffPicture& picture);
// The entry of `tag` in the first directory of a little-endian TIFF file:
// its offset in the file, or 0 when there is none.
size_t FindTiffEntry(const Bytes& file, uint16_t tag);

// A BMP file: 14-byte file header, a BITMAPINFOHEADER of `header_size`
// bytes (40 or more), the colour table and the rows as given.
struct BmpPicture {
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colors_used = 0;
    uint32_t header_size = 40;
    Bytes palette;  // 4 bytes per entry: blue, green, red, 0
    Bytes rows;     // stored rows, padded to 4 bytes
};
Bytes WriteBmp(const BmpPicture& picture);

}  // namespace nesu::pictures
