#include "dxdraw/image/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "dxdraw/image/image.h"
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

// Where the decoded rows go: the output colour space and the memory of
// each row, asked for once the picture's size is known.
class JpegOutput {
public:
    virtual ~JpegOutput() = default;
    virtual J_COLOR_SPACE Space() const = 0;
    virtual int Components() const = 0;
    // The memory of the rows; false when it cannot be had.
    virtual bool Begin(size_t width, size_t height) = 0;
    virtual JSAMPROW Row(size_t y) = 0;
    // A row has been decoded into Row(y).
    virtual void Done(size_t /*y*/) {}
};

// The decoding itself; only plain data lives across the recovery point.
bool DecodeJpeg(const uint8_t* data, size_t size, JpegOutput& output) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    MemorySource source;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ExitToRecovery;
    errors.pub.output_message = WriteMessage;
    if (setjmp(errors.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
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
    cinfo.out_color_space = output.Space();
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != output.Components()) ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
    if (!output.Begin(cinfo.output_width, cinfo.output_height)) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        const size_t y = cinfo.output_scanline;
        JSAMPROW row = output.Row(y);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EOF);
        output.Done(y);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// A packed 24-bit DIB, the bottom row stored first.
class DibOutput : public JpegOutput {
public:
    ~DibOutput() override { std::free(dib_); }
#if defined(JCS_EXTENSIONS)
    // libjpeg-turbo writes blue-green-red itself: the same bytes as red-green-
    // blue reordered, without the extra pass over every row.
    J_COLOR_SPACE Space() const override { return JCS_EXT_BGR; }
#else
    J_COLOR_SPACE Space() const override { return JCS_RGB; }
#endif
    int Components() const override { return 3; }
    bool Begin(size_t width, size_t height) override {
        width_ = width;
        height_ = height;
        row_bytes_ = (3 * width + 3) & ~size_t{3};
        total_ = kBitmapInfoHeaderSize + row_bytes_ * height;
        dib_ = static_cast<uint8_t*>(std::calloc(1, total_));
        return dib_ != nullptr;
    }
    // The row is decoded straight into its place.
    JSAMPROW Row(size_t y) override { return dib_ + kBitmapInfoHeaderSize + (height_ - 1 - y) * row_bytes_; }
#if !defined(JCS_EXTENSIONS)
    void Done(size_t y) override {
        uint8_t* row = Row(y);
        for (size_t x = 0; x < width_; ++x) {
            const uint8_t red = row[3 * x];
            row[3 * x] = row[3 * x + 2];
            row[3 * x + 2] = red;
        }
    }
#endif
    PackedDib Take() {
        BITMAPINFOHEADER h;
        h.biSize = kBitmapInfoHeaderSize;
        h.biWidth = static_cast<int32_t>(width_);
        h.biHeight = static_cast<int32_t>(height_);
        h.biPlanes = 1;
        h.biBitCount = 24;
        h.biSizeImage = static_cast<uint32_t>(row_bytes_ * height_);
        WriteBitmapInfoHeader(dib_, h);
        uint8_t* dib = dib_;
        dib_ = nullptr;
        return PackedDib(dib, total_);
    }

private:
    uint8_t* dib_ = nullptr;
    size_t width_ = 0, height_ = 0, row_bytes_ = 0, total_ = 0;
};

#if defined(JCS_EXTENSIONS)
// The rows of a 32-bit image, decoded as blue, green, red and a filler
// byte, which becomes the transparency 0 (opaque).
class ImageOutput : public JpegOutput {
public:
    explicit ImageOutput(DxImage& image) : image_(image) {}
    J_COLOR_SPACE Space() const override { return JCS_EXT_BGRX; }
    int Components() const override { return 4; }
    bool Begin(size_t width, size_t height) override {
        width_ = width;
        return image_.CreateForOverwrite(static_cast<int>(width), static_cast<int>(height)) != 0;
    }
    JSAMPROW Row(size_t y) override { return image_.GetPixelAddress(0, static_cast<int>(y)); }
    void Done(size_t y) override {
        auto* row = reinterpret_cast<uint32_t*>(Row(y));
        for (size_t x = 0; x < width_; ++x) row[x] &= 0x00FFFFFFu;
    }

private:
    DxImage& image_;
    size_t width_ = 0;
};
#endif

}  // namespace

PackedDib LoadJpeg(const void* data, size_t size) {
    if (!data || size == 0) return {};
    DibOutput dib;
    if (!DecodeJpeg(static_cast<const uint8_t*>(data), size, dib)) return {};
    return dib.Take();
}

int LoadJpegToImage(const void* data, size_t size, DxImage& image) {
    if (image.GetDepth() != 32) return 0;
#if defined(JCS_EXTENSIONS)
    if (!data || size == 0) return 0;
    ImageOutput rows(image);
    return DecodeJpeg(static_cast<const uint8_t*>(data), size, rows) ? 1 : 0;
#else
    const PackedDib dib = LoadJpeg(data, size);
    return dib ? image.CreateFromDib(dib.data(), dib.size()) : 0;
#endif
}

}  // namespace nesu::DxDraw
