#include "dxdraw/image/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "lib/debug.h"
#include "lib/text.h"

namespace nesu::DxDraw {

namespace {

// Decoding work that a picture may ask of the library's memory manager; a
// progressive picture needs about 2 bytes per sample here, so this covers
// every size the images accept with room to spare.
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf recovery;
};

void WriteMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    DebugOutput(u"libjpeg: " + Cp932ToUtf16(text) + u"\n");
}

void ExitToRecovery(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->recovery, 1);
}

// The whole file is handed over at the first request; asking for more means
// the data ended before the picture did.
struct MemorySource {
    jpeg_source_mgr pub;
    const uint8_t* data;
    size_t size;
    bool handed_over;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<MemorySource*>(cinfo->src);
    if (source->handed_over) ERREXIT(cinfo, JERR_INPUT_EOF);
    source->handed_over = true;
    source->pub.next_input_byte = source->data;
    source->pub.bytes_in_buffer = source->size;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* source = reinterpret_cast<MemorySource*>(cinfo->src);
    auto n = static_cast<size_t>(count);
    while (n > source->pub.bytes_in_buffer) {
        n -= source->pub.bytes_in_buffer;
        source->pub.bytes_in_buffer = 0;
        FillInputBuffer(cinfo);
    }
    source->pub.next_input_byte += n;
    source->pub.bytes_in_buffer -= n;
}

uint8_t* DecodeJpeg(const uint8_t* data, size_t size, size_t* out_size) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    MemorySource source;
    uint8_t* volatile dib = nullptr;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ExitToRecovery;
    errors.pub.output_message = WriteMessage;
    if (setjmp(errors.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(dib);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;

    std::memset(&source, 0, sizeof source);
    source.pub.init_source = InitSource;
    source.pub.fill_input_buffer = FillInputBuffer;
    source.pub.skip_input_data = SkipInputData;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermSource;
    source.data = data;
    source.size = size;
    cinfo.src = &source.pub;

    jpeg_read_header(&cinfo, TRUE);
    // Before any picture memory is taken.
    if (!IsPictureSizeAccepted(cinfo.image_width, cinfo.image_height))
        ERREXIT1(&cinfo, JERR_IMAGE_TOO_BIG, static_cast<int>(kMaxPictureSide));
#if defined(JCS_EXTENSIONS)
    // libjpeg-turbo writes blue-green-red itself: the same bytes as red-green-
    // blue reordered, without the extra pass over every row.
    cinfo.out_color_space = JCS_EXT_BGR;
#else
    cinfo.out_color_space = JCS_RGB;
#endif
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);

    const size_t width = cinfo.output_width;
    const size_t height = cinfo.output_height;
    const size_t row_bytes = (3 * width + 3) & ~size_t{3};
    const size_t total = kBitmapInfoHeaderSize + row_bytes * height;
    dib = static_cast<uint8_t*>(std::calloc(1, total));
    if (!dib) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    uint8_t* const rows = dib + kBitmapInfoHeaderSize;
    while (cinfo.output_scanline < cinfo.output_height) {
        // The row is decoded straight into its place (the bottom row is
        // stored first) as blue-green-red.
        JSAMPROW row = rows + (height - 1 - cinfo.output_scanline) * row_bytes;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EOF);
#if !defined(JCS_EXTENSIONS)
        for (size_t x = 0; x < width; ++x) {
            const uint8_t red = row[3 * x];
            row[3 * x] = row[3 * x + 2];
            row[3 * x + 2] = red;
        }
#endif
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);

    BITMAPINFOHEADER h;
    h.biSize = kBitmapInfoHeaderSize;
    h.biWidth = static_cast<int32_t>(width);
    h.biHeight = static_cast<int32_t>(height);
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = static_cast<uint32_t>(row_bytes * height);
    WriteBitmapInfoHeader(dib, h);
    *out_size = total;
    return dib;
}

}  // namespace

PackedDib LoadJpeg(const void* data, size_t size) {
    if (!data || size == 0) return {};
    size_t total = 0;
    uint8_t* dib = DecodeJpeg(static_cast<const uint8_t*>(data), size, &total);
    if (!dib) return {};
    return PackedDib(dib, total);
}

}  // namespace nesu::DxDraw
