/*
 * Turns picture descriptions into the complete bytes of PNG, JPEG, TIFF and BMP files, built in
 * memory. WritePng, WriteJpeg and WriteTiff set up a library encoder, feed it the caller's rows
 * and collect its output through callbacks or a memory buffer. WritePngLayout goes its own way:
 * FilterPngRows makes the filtered rows, ZlibCompress packs them and AppendPngChunk frames the
 * pieces. Rows are taken as already packed in the file's format, and their length often follows
 * from the size of the row data divided by the height, so the height must not be 0. No state is
 * kept between calls.
 */
#include "tools/picture_writers/picture_writers.h"

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// After <cstddef> and <cstdio>: jpeglib.h uses size_t and FILE.
#include <jpeglib.h>

namespace nesu::pictures {

namespace {

// libpng hands over its output in file order, so appending is enough. The io pointer is the vector
// given to png_set_write_fn.
void PngAppend(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// PngAppend has already stored the bytes. The function still has to exist: given a null one,
// libpng may fall back on its stdio flush, which would take the vector for a FILE.
void PngFlush(png_structp) {}

}  // namespace

Bytes WritePng(const PngPicture& picture) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns nonzero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png writer failed");
    }
    png_set_write_fn(png, &out, PngAppend, PngFlush);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bit_depth, picture.color_type,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // An incomplete triple at the end is dropped: 7 bytes give two entries.
    for (size_t i = 0; i + 2 < picture.palette.size(); i += 3)
        palette.push_back(png_color{picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // libpng reads either the grey field or the three colour fields, depending on the colour type,
    // so one value fills gray and three fill both forms.
    png_color_16 value{};
    if (!picture.trns_value.empty()) {
        value.gray = picture.trns_value[0];
        if (picture.trns_value.size() >= 3) {
            value.red = picture.trns_value[0];
            value.green = picture.trns_value[1];
            value.blue = picture.trns_value[2];
        }
    }
    if (!picture.trns_alpha.empty() || !picture.trns_value.empty()) {
        png_set_tRNS(png, info, picture.trns_alpha.empty() ? nullptr : picture.trns_alpha.data(),
                     static_cast<int>(picture.trns_alpha.size()), picture.trns_value.empty() ? nullptr : &value);
    }
    // Out-of-range palette indices are what some tests are about.
    png_set_check_for_invalid_index(png, 0);
    // Writes what comes before the image data, so the palette and transparency must be set by now.
    png_write_info(png, info);
    const size_t row_bytes = picture.rows.size() / static_cast<size_t>(picture.height);
    std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[y] = const_cast<png_bytep>(picture.rows.data() + static_cast<size_t>(y) * row_bytes);
    // Takes all rows at once because an interlaced picture needs several passes over them; libpng
    // runs the passes itself from the same full-width rows.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

// Picks whichever of a (left), b (above) and c (above left) is nearest to a + b - c. Ties go to a,
// then b; a decoder uses the same order, so changing it would corrupt pictures. With a = 10, b =
// 20, c = 12, p is 18 and the distances are 8, 2 and 6, so b is chosen.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

int PngChannels(int color_type) {
    switch (color_type) {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;  // grey, palette
    }
}

// PNG stores integers with the highest byte first: 258 becomes 0, 0, 1, 2.
void PutBe32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

Bytes FilterPngRows(const PngPicture& picture, const PngLayout& layout) {
    const size_t bits = static_cast<size_t>(PngChannels(picture.color_type)) * static_cast<size_t>(picture.bit_depth);
    // Rows end on a whole byte: 10 grey pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    const size_t row_bytes = (bits * static_cast<size_t>(picture.width) + 7) / 8;
    // Filters work on bytes, not samples, and look back one whole pixel, or one byte when pixels
    // are smaller than that: 3 for 8-bit RGB, 8 for 16-bit RGBA, 1 for 1-bit grey.
    const size_t bpp = bits < 8 ? 1 : bits / 8;
    if (picture.rows.size() != row_bytes * static_cast<size_t>(picture.height))
        throw std::runtime_error("png rows of the wrong size");
    Bytes out;
    const Bytes zeros(row_bytes, 0);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.rows.data() + static_cast<size_t>(y) * row_bytes;
        // The row above the first one counts as all zeros.
        const uint8_t* prior = y > 0 ? row - row_bytes : zeros.data();
        const uint8_t filter = layout.filters.empty() ? 0 : layout.filters[static_cast<size_t>(y) % layout.filters.size()];
        out.push_back(filter);
        for (size_t i = 0; i < row_bytes; ++i) {
            // Neighbours come from the unfiltered rows, since a decoder has already restored them
            // when it reaches this byte. Those left of the picture count as 0.
            const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
            int predicted = 0;
            switch (filter) {
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: predicted = Paeth(a, b, c); break;
                default: break;
            }
            // The difference wraps modulo 256: 5 predicted as 10 is stored as 251, and 251 + 10
            // wraps back to 5.
            out.push_back(static_cast<uint8_t>(row[i] - predicted));
        }
    }
    return out;
}

Bytes ZlibCompress(const Bytes& data, int level) {
    // The worst-case size, so that one call is enough; compress2 then sets size to the length
    // really used, and the vector is cut to it.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        throw std::runtime_error("zlib failed");
    out.resize(size);
    return out;
}

// The length counts the data alone, while the CRC covers the type and the data. The start is kept
// as an index because the inserts may move the vector's storage.
void AppendPngChunk(Bytes& file, const char type[4], const Bytes& data) {
    PutBe32(file, static_cast<uint32_t>(data.size()));
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    PutBe32(file, static_cast<uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
}

// The chunk order matters: PNG wants IHDR first, PLTE before tRNS, both before the image data, and
// IEND last.
Bytes WritePngLayout(const PngPicture& picture, const PngLayout& layout) {
    Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes header;
    PutBe32(header, static_cast<uint32_t>(picture.width));
    PutBe32(header, static_cast<uint32_t>(picture.height));
    // The last three bytes are the compression method, the filter method and the interlace method,
    // 0 for none.
    header.insert(header.end(), {static_cast<uint8_t>(picture.bit_depth), static_cast<uint8_t>(picture.color_type), 0, 0, 0});
    AppendPngChunk(file, "IHDR", header);
    if (!picture.palette.empty()) AppendPngChunk(file, "PLTE", picture.palette);
    // When both forms of transparency are given, the palette alphas win.
    if (!picture.trns_alpha.empty()) {
        AppendPngChunk(file, "tRNS", picture.trns_alpha);
    } else if (!picture.trns_value.empty()) {
        Bytes values;
        for (uint16_t v : picture.trns_value) values.insert(values.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
        AppendPngChunk(file, "tRNS", values);
    }
    const Bytes stream = ZlibCompress(FilterPngRows(picture, layout), layout.zlib_level);
    // A zlib stream is never empty, so the step is at least 1 and at least one IDAT is written. A
    // 25-byte stream with idat_bytes 10 gives chunks of 10, 10 and 5 bytes.
    const size_t step = layout.idat_bytes ? layout.idat_bytes : stream.size();
    for (size_t at = 0; at < stream.size(); at += step)
        AppendPngChunk(file, "IDAT", Bytes(stream.begin() + static_cast<ptrdiff_t>(at),
                                           stream.begin() + static_cast<ptrdiff_t>(std::min(stream.size(), at + step))));
    AppendPngChunk(file, "IEND", {});
    return file;
}

// Below quality 100 the chroma keeps the 2 x 2 subsampling that JpegOptions starts with.
Bytes WriteJpeg(int width, int height, int components, const Bytes& rows, int quality) {
    JpegOptions options;
    options.quality = quality;
    // At full quality, full-resolution chroma, so that flat colours come
    // back closely.
    if (quality >= 100) options.luma_h = options.luma_v = 1;
    return WriteJpeg(width, height, components, rows, options);
}

// Rows must be width x components bytes each, without padding, and components must be 1 or 3.
Bytes WriteJpeg(int width, int height, int components, const Bytes& rows, const JpegOptions& options) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates and grows the memory itself.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Derives the file's colour space, tables and sampling from in_color_space, so that must be
    // set before, and the options after, or they would be overwritten.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    // Component 0 is the luma. Only the ratio to the chroma's 1 x 1 counts: luma 2 x 1 halves the
    // chroma's width and keeps its height.
    if (components == 3) {
        cinfo.comp_info[0].h_samp_factor = options.luma_h;
        cinfo.comp_info[0].v_samp_factor = options.luma_v;
        for (int c = 1; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (options.progressive) jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = options.restart_rows;
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(width) * components;
    // jpeg_write_scanlines advances next_scanline, which drives the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // buffer and size are final only after jpeg_finish_compress. Destroying cinfo does not release
    // the buffer, hence the free after the copy.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

namespace {

// A file in memory with a read/write position; libtiff passes it to the callbacks below as its
// handle.
struct TiffMemory {
    Bytes data;
    uint64_t position = 0;
};

// Gives fewer bytes than asked near the end: at position 8 of 10, a request for 5 returns 2.
tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<TiffMemory*>(h);
    const uint64_t left = m->position < m->data.size() ? m->data.size() - m->position : 0;
    const auto count = std::min<uint64_t>(left, static_cast<uint64_t>(n));
    std::memcpy(buf, m->data.data() + m->position, count);
    m->position += count;
    return static_cast<tmsize_t>(count);
}
// Overwrites in place and grows the data only past its end, since libtiff goes back to patch
// offsets it has already written. A gap left by a seek beyond the end is filled with zeros.
tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<TiffMemory*>(h);
    if (m->position + static_cast<uint64_t>(n) > m->data.size()) m->data.resize(m->position + n);
    std::memcpy(m->data.data() + m->position, buf, static_cast<size_t>(n));
    m->position += static_cast<uint64_t>(n);
    return n;
}
// toff_t is unsigned, but a negative offset still works because the addition wraps. Seeking past
// the end does not grow the data; the next write does.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TiffMemory*>(h);
    if (whence == SEEK_SET) m->position = off;
    if (whence == SEEK_CUR) m->position += off;
    if (whence == SEEK_END) m->position = m->data.size() + off;
    return m->position;
}
// Nothing to release: the TiffMemory belongs to WriteTiff.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffMemory*>(h)->data.size(); }
// 0 says that mapping is not available, so libtiff uses the read callback.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

}  // namespace

Bytes WriteTiff(const TiffPicture& picture) {
    TiffMemory memory;
    TIFF* tif = TIFFClientOpen("", picture.big_endian ? "wb" : "wl", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose,
                               TiffSize, TiffMap, TiffUnmap);
    if (!tif) throw std::runtime_error("tiff writer failed");
    // The tags must be set before the first scanline, which fixes the strip layout. Samples per
    // pixel also goes before the extra samples, and bits per sample before the colour map, as
    // libtiff sizes those by them.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(picture.samples));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(picture.bits));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(picture.photometric));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, picture.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(picture.compression));
    const uint32_t rps =
        picture.rows_per_strip ? static_cast<uint32_t>(picture.rows_per_strip) : static_cast<uint32_t>(picture.height);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rps);
    if (picture.extra_alpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (!picture.color_map.empty()) {
        // The map is three equal runs: with 768 entries, red starts at 0, green at 256 and blue at
        // 512.
        const size_t n = picture.color_map.size() / 3;
        std::vector<uint16_t> map = picture.color_map;
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
    }
    const size_t row_bytes = picture.rows.size() / static_cast<size_t>(picture.height);
    // Separate planes take one sample of each pixel per plane (8-bit samples).
    const int planes = picture.separate_planes ? picture.samples : 1;
    // One plane is finished before the next, each from the top down, because compressed strips
    // have to be written in sequence.
    for (int plane = 0; plane < planes; ++plane) {
        for (int y = 0; y < picture.height; ++y) {
            // A copy, because TIFFWriteScanline takes a non-const buffer and may swap bytes in it.
            Bytes row(picture.rows.begin() + static_cast<ptrdiff_t>(y * row_bytes),
                      picture.rows.begin() + static_cast<ptrdiff_t>((y + 1) * row_bytes));
            if (picture.separate_planes) {
                Bytes one;
                // With 3 samples, plane 1 takes bytes 1, 4, 7 and so on.
                for (size_t i = static_cast<size_t>(plane); i < row.size(); i += static_cast<size_t>(picture.samples))
                    one.push_back(row[i]);
                row = one;
            }
            if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(plane)) < 0) {
                TIFFClose(tif);
                throw std::runtime_error("tiff scanline failed");
            }
        }
    }
    // Closing writes out the last strip and the directory, so memory.data is complete only after
    // this.
    TIFFClose(tif);
    return memory.data;
}

// Walks the directory whose offset is at byte 4: a 2-byte count, then entries of 12 bytes. For a
// directory at 8, entry 2 is at 8 + 2 + 24 = 34. The result 0 is unambiguous because the file
// header is there. The file must contain the whole directory.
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

Bytes WriteBmp(const BmpPicture& picture) {
    // Where the rows start: with a 40-byte header and 256 palette entries, 14 + 40 + 1024 = 1078.
    const size_t offset = 14 + picture.header_size + picture.palette.size();
    // Zeroed, so fields not set below, such as the resolution and anything past the first 40
    // header bytes, read as 0.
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
    put32(2, static_cast<uint32_t>(offset + picture.rows.size()));
    put32(10, static_cast<uint32_t>(offset));
    put32(14, picture.header_size);
    put32(18, static_cast<uint32_t>(picture.width));
    // A negative height keeps its two's complement bits, which BMP reads as rows stored top first.
    // The rows themselves are not reordered.
    put32(22, static_cast<uint32_t>(picture.height));
    put16(26, 1);
    put16(28, picture.bits);
    put32(30, picture.compression);
    put32(34, static_cast<uint32_t>(picture.rows.size()));
    // Written as given, not counted from the palette, so the two may differ.
    put32(46, picture.colors_used);
    if (!picture.palette.empty())
        std::memcpy(out.data() + 14 + picture.header_size, picture.palette.data(), picture.palette.size());
    out.insert(out.end(), picture.rows.begin(), picture.rows.end());
    return out;
}

}  // namespace nesu::pictures
