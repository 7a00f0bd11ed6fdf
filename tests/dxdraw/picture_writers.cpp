/*
 * Builds small PNG, JPEG, TIFF and BMP files in memory from rows the caller has already packed,
 * and finds directory entries in a TIFF so that its fields can be edited afterwards. PNG and TIFF
 * reach their libraries through callbacks that append to or seek in a byte vector, JPEG uses
 * libjpeg's own memory destination, and the BMP headers are laid out by hand. PNG and TIFF take
 * the row size as the number of row bytes divided by the height, so the height must not be zero
 * and the rows must have equal lengths. A libpng or libtiff failure that is detected here is
 * thrown as std::runtime_error.
 */
#include "tests/dxdraw/picture_writers.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// After <cstddef> and <cstdio>: jpeglib.h uses size_t and FILE.
#include <jpeglib.h>

namespace nesu::test {

namespace {

void PngAppend(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// There is nothing to flush, but a null callback would make libpng fall back on its default, which
// treats the io pointer as a FILE.
void PngFlush(png_structp) {}

}  // namespace

Bytes WritePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callback given, libpng reports a fatal error by jumping back here, where
    // setjmp then returns non-zero; the structs are released before the exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png writer failed");
    }
    png_set_write_fn(png, &out, PngAppend, PngFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.color_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Palette bytes are R, G, B triples, and an incomplete triple at the end is dropped: 12 bytes
    // give 4 entries.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back(png_color{spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 value{};
    // One value is a grey key and three are an RGB key. With {10, 20, 30} gray becomes 10 as well,
    // which libpng ignores for a truecolour picture.
    if (!spec.trns_value.empty()) {
        value.gray = spec.trns_value[0];
        if (spec.trns_value.size() >= 3) {
            value.red = spec.trns_value[0];
            value.green = spec.trns_value[1];
            value.blue = spec.trns_value[2];
        }
    }
    // Palette pictures take the alpha list and the others the colour key; libpng picks by colour
    // type, so the unused argument may be null.
    if (!spec.trns_alpha.empty() || !spec.trns_value.empty()) {
        png_set_tRNS(png, info, spec.trns_alpha.empty() ? nullptr : spec.trns_alpha.data(),
                     static_cast<int>(spec.trns_alpha.size()), spec.trns_value.empty() ? nullptr : &value);
    }
    // Out-of-range palette indices are what some tests are about.
    png_set_check_for_invalid_index(png, 0);
    png_write_info(png, info);
    // The rows are already packed to the bit depth, so the size is divided out rather than
    // computed: 12 bytes over 2 rows give 6 bytes a row.
    const size_t row_bytes = spec.rows.size() / static_cast<size_t>(spec.height);
    std::vector<png_bytep> rows(static_cast<size_t>(spec.height));
    for (int y = 0; y < spec.height; ++y)
        rows[y] = const_cast<png_bytep>(spec.rows.data() + static_cast<size_t>(y) * row_bytes);
    // The whole picture is handed over at once because Adam7 needs several passes over it;
    // png_write_image makes them itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes WriteJpeg(int width, int height, int components, const Bytes& rows, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may replace it as it grows, so buffer and size are final
    // only after jpeg_finish_compress, and the caller frees the memory.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Reads the input colour space set above and resets the component tables, so the quality and
    // sampling settings have to come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (components == 3 && quality >= 100) {
        // Full-resolution chroma, so that flat colours come back closely.
        for (int c = 0; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(width) * components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

namespace {

// A file in memory with a cursor. The position may lie past the end: reads there return 0 bytes,
// and a write first fills the gap with zeros.
struct TiffMemory {
    Bytes data;
    uint64_t position = 0;
};

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<TiffMemory*>(h);
    // Compared before subtracting because both are unsigned: at position 12 of 10 bytes the
    // difference would wrap to a huge count.
    const uint64_t left = m->position < m->data.size() ? m->data.size() - m->position : 0;
    const auto count = std::min<uint64_t>(left, static_cast<uint64_t>(n));
    std::memcpy(buf, m->data.data() + m->position, count);
    m->position += count;
    return static_cast<tmsize_t>(count);
}
tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<TiffMemory*>(h);
    // Grows only when the write runs past the end, so libtiff can go back and patch offsets in the
    // header without cutting off what follows.
    if (m->position + static_cast<uint64_t>(n) > m->data.size()) m->data.resize(m->position + n);
    std::memcpy(m->data.data() + m->position, buf, static_cast<size_t>(n));
    m->position += static_cast<uint64_t>(n);
    return n;
}
// The offset is unsigned, so a negative one arrives wrapped; the addition wraps back and still
// gives the right position.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TiffMemory*>(h);
    if (whence == SEEK_SET) m->position = off;
    if (whence == SEEK_CUR) m->position += off;
    if (whence == SEEK_END) m->position = m->data.size() + off;
    return m->position;
}
// The bytes belong to WriteTiff's local TiffMemory, so closing releases nothing and they can still
// be read afterwards.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffMemory*>(h)->data.size(); }
// Returning 0 says that the file can't be mapped, and libtiff then uses the read callback.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

}  // namespace

Bytes WriteTiff(const TiffSpec& spec) {
    TiffMemory memory;
    TIFF* tif =
        TIFFClientOpen("", "w", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    if (!tif) throw std::runtime_error("tiff writer failed");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(spec.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(spec.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(spec.samples));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(spec.bits));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(spec.photometric));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // Zero rows per strip stands for one strip that holds the whole picture.
    const uint32_t rps =
        spec.rows_per_strip ? static_cast<uint32_t>(spec.rows_per_strip) : static_cast<uint32_t>(spec.height);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rps);
    if (spec.extra_alpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // The map holds all reds, then all greens, then all blues, so 768 values give three runs of
    // 256. libtiff reads 2^bits values from each run, which is why the bit depth is set earlier.
    if (!spec.color_map.empty()) {
        const size_t n = spec.color_map.size() / 3;
        std::vector<uint16_t> map = spec.color_map;
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
    }
    const size_t row_bytes = spec.rows.size() / static_cast<size_t>(spec.height);
    for (int y = 0; y < spec.height; ++y) {
        // TIFFWriteScanline takes a writable buffer, so it gets a copy and the spec stays
        // untouched.
        Bytes row(spec.rows.begin() + static_cast<ptrdiff_t>(y * row_bytes),
                  spec.rows.begin() + static_cast<ptrdiff_t>((y + 1) * row_bytes));
        if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) {
            TIFFClose(tif);
            throw std::runtime_error("tiff scanline failed");
        }
    }
    // Closing writes out the pending strip data and the directory; before this memory.data is not
    // a complete file.
    TIFFClose(tif);
    return memory.data;
}

// Returns the byte offset of the tag's 12-byte entry in the first directory, or 0 if it isn't
// there; 0 can't be a real entry because the file header lies there. Fields are read as
// little-endian. With the directory at 8, entry 2 is at 8 + 2 + 24 = 34, its type at 36 and its
// value at 42.
size_t FindTiffEntry(const Bytes& file, uint16_t tag) {
    auto le16 = [&](size_t at) { return static_cast<uint16_t>(file[at] | file[at + 1] << 8); };
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    const size_t ifd = le32(4);
    const size_t count = le16(ifd);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        if (le16(entry) == tag) return entry;
    }
    return 0;
}

Bytes WriteBmp(const BmpSpec& spec) {
    // The pixel data follows the 14-byte file header, the info header and the palette: 14 + 40 + 0
    // = 54 for a plain 24-bit picture. The fields below reach up to byte 50, so header and palette
    // together need at least 36 bytes.
    const size_t offset = 14 + spec.header_size + spec.palette.size();
    Bytes out(offset, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    // The sizes come from the rows actually given, not from width and height, so a header can
    // claim more pixels than the file holds.
    put32(2, static_cast<uint32_t>(offset + spec.rows.size()));
    put32(10, static_cast<uint32_t>(offset));
    put32(14, spec.header_size);
    put32(18, static_cast<uint32_t>(spec.width));
    // A negative height, which marks a top-down BMP, keeps its bit pattern through the cast: -2 is
    // stored as 0xFFFFFFFE. The rows are not reordered to match.
    put32(22, static_cast<uint32_t>(spec.height));
    put16(26, 1);
    put16(28, spec.bits);
    put32(30, spec.compression);
    put32(34, static_cast<uint32_t>(spec.rows.size()));
    put32(46, spec.colors_used);
    if (!spec.palette.empty())
        std::memcpy(out.data() + 14 + spec.header_size, spec.palette.data(), spec.palette.size());
    out.insert(out.end(), spec.rows.begin(), spec.rows.end());
    return out;
}

}  // namespace nesu::test
