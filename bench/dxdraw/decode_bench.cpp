// Decoding an 800 x 600 PNG and JPEG through the program's loaders, against
// the libraries' own decoding of the same file in the same run (counter
// x_library: our time divided by theirs). "to_surface" goes on to the
// 32-bit pixels of an image, as the game's picture lookup does.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

// After <cstddef> and <cstdio>: jpeglib.h uses size_t and FILE.
#include <jpeglib.h>

#include "bench/dxdraw/anchor_timing.h"
#include "bench/dxdraw/png_memory_reader.h"
#include "dxdraw/image/image.h"
#include "dxdraw/image/jpeg_decoder.h"
#include "dxdraw/image/png_decoder.h"
#include "tools/picture_writers/picture_writers.h"

namespace nesu::DxDraw {
namespace {

// Encodes one synthetic picture as PNG and as JPEG in memory, then times the program's loaders and
// the bare libraries on the same bytes. Each benchmark hands Compare two callables: ours, which
// also runs as the measured loop, and the library's. The library side writes 24-bit rows into a
// buffer allocated before timing, so it pays for no pixel allocation.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Smooth shapes with a little grain, like a background painting.
std::vector<uint8_t> Picture() {
    std::mt19937 rng(11);
    std::vector<uint8_t> rows;
    rows.reserve(kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // One grain value of 0 to 6 goes into all three channels. At x = 400, y = 300 the
            // bytes are 100, 160 and 148 plus grain. Green and blue can pass 255 and wrap, which
            // adds a few hard edges to the smooth ramps.
            const int grain = static_cast<int>(rng() % 7);
            rows.push_back(static_cast<uint8_t>((x / 4 + grain) & 255));
            rows.push_back(static_cast<uint8_t>((y / 3 + (x * y) / 2000 + grain) & 255));
            rows.push_back(static_cast<uint8_t>((128 + (x - y) / 5 + grain) & 255));
        }
    return rows;
}

const std::vector<uint8_t>& PngFile() {
    // Encoded on the first call only; later calls return the same bytes.
    static const std::vector<uint8_t> file =
        pictures::WritePng({kWidth, kHeight, PNG_COLOR_TYPE_RGB, 8, false, Picture(), {}, {}, {}});
    return file;
}
const std::vector<uint8_t>& JpegFile() {
    static const std::vector<uint8_t> file = pictures::WriteJpeg(kWidth, kHeight, 3, Picture(), 90);
    return file;
}

// libpng alone: the rows as stored, into one buffer.
void LibraryPng(std::vector<uint8_t>& out) {
    // libpng keeps a pointer to this reader, so it must live until the last read.
    bench::PngMemoryReader reader{PngFile().data(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, bench::PngMemoryReader::Read);
    png_read_info(png, info);
    std::vector<png_bytep> rows(kHeight);
    // No transforms are set, so a row is 2,400 bytes as stored: row 10 starts at byte 24,000.
    for (int y = 0; y < kHeight; ++y) rows[y] = out.data() + static_cast<size_t>(y) * kWidth * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

// libjpeg alone: RGB rows into one buffer.
void LibraryJpeg(std::vector<uint8_t>& out) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_decompress, which can already report
    // errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, JpegFile().data(), JpegFile().size());
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header sets the default output space, so this choice has to come after it and
    // before decompression starts.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row address is worked out anew for
        // each call.
        JSAMPROW row = out.data() + static_cast<size_t>(cinfo.output_scanline) * kWidth * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

// Rounds aim at 0.05 s because one call decodes a whole picture. If a call took 5 ms, calibration
// would stop at 4 calls (20 ms, past the 12.5 ms threshold) and each of the 3 rounds would make
// 16.
template <class Ours, class Theirs>
void Compare(benchmark::State& state, Ours ours, Theirs theirs) {
    for (auto _ : state) ours();
    state.counters["x_library"] = bench::SecondsPerCall(ours, 0.05, 3) / bench::SecondsPerCall(theirs, 0.05, 3);
}

void BM_LoadPng(benchmark::State& state) {
    std::vector<uint8_t> out(kWidth * kHeight * 3);
    Compare(
        state, [] { benchmark::DoNotOptimize(LoadPng(PngFile().data(), PngFile().size())); }, [&] { LibraryPng(out); });
}
BENCHMARK(BM_LoadPng)->Name("dxdraw/decode/png_800x600")->Unit(benchmark::kMillisecond);

void BM_LoadJpeg(benchmark::State& state) {
    std::vector<uint8_t> out(kWidth * kHeight * 3);
    Compare(
        state, [] { benchmark::DoNotOptimize(LoadJpeg(JpegFile().data(), JpegFile().size())); },
        [&] { LibraryJpeg(out); });
}
BENCHMARK(BM_LoadJpeg)->Name("dxdraw/decode/jpeg_800x600")->Unit(benchmark::kMillisecond);

void BM_PngToSurface(benchmark::State& state) {
    std::vector<uint8_t> out(kWidth * kHeight * 3);
    // The image lives across calls, so each load after the first goes into an object that already
    // holds a picture.
    DxImage image(32);
    Compare(
        state, [&] { benchmark::DoNotOptimize(image.LoadFromMemory(PngFile().data(), PngFile().size())); },
        [&] { LibraryPng(out); });
}
BENCHMARK(BM_PngToSurface)->Name("dxdraw/decode/png_800x600_to_surface")->Unit(benchmark::kMillisecond);

void BM_JpegToSurface(benchmark::State& state) {
    std::vector<uint8_t> out(kWidth * kHeight * 3);
    DxImage image(32);
    Compare(
        state,
        [&] {
            // The decoded DIB is a temporary of each call, so creating and freeing it counts in
            // our time. It must outlive CreateFromDib, which reads from its memory.
            PackedDib dib = LoadJpeg(JpegFile().data(), JpegFile().size());
            benchmark::DoNotOptimize(image.CreateFromDib(dib.data(), dib.size()));
        },
        [&] { LibraryJpeg(out); });
}
BENCHMARK(BM_JpegToSurface)->Name("dxdraw/decode/jpeg_800x600_to_surface")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesu::DxDraw

BENCHMARK_MAIN();
