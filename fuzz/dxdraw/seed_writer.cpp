// Writes the seed corpora of the picture fuzz targets: small pictures of
// each kind the decoders take, made with the libraries' own writers.
//   dxdraw_fuzz_seeds <fuzz/corpus folder>
#include <png.h>
#include <tiffio.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/picture_writers/picture_writers.h"

using nesu::pictures::Bytes;

namespace {

std::filesystem::path g_root;

void Save(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::filesystem::path dir = g_root / target;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Ramp(size_t n, int step) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * step);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    using nesu::pictures::BmpPicture;
    using nesu::pictures::PngPicture;
    using nesu::pictures::TiffPicture;

    const Bytes bmps[] = {
        nesu::pictures::WriteBmp(BmpPicture{3, 2, 24, 0, 0, 40, {}, Ramp(24, 11)}),
        nesu::pictures::WriteBmp(BmpPicture{3, -2, 32, 0, 0, 40, {}, Ramp(24, 7)}),
        nesu::pictures::WriteBmp(BmpPicture{2, 2, 16, 0, 0, 40, {}, Ramp(8, 37)}),
        nesu::pictures::WriteBmp(BmpPicture{4, 2, 8, 0, 4, 40, Ramp(16, 17), {0, 1, 2, 3, 3, 2, 1, 0}}),
        nesu::pictures::WriteBmp(BmpPicture{8, 1, 1, 0, 2, 108, Ramp(8, 50), {0xA5, 0, 0, 0}}),
    };
    const Bytes pngs[] = {
        nesu::pictures::WritePng(PngPicture{3, 3, PNG_COLOR_TYPE_RGB, 8, false, Ramp(27, 9), {}, {}, {}}),
        nesu::pictures::WritePng(
            PngPicture{4, 2, PNG_COLOR_TYPE_PALETTE, 2, false, {0x1B, 0xE4}, Ramp(12, 20), {0, 128}, {}}),
        nesu::pictures::WritePng(PngPicture{5, 5, PNG_COLOR_TYPE_GRAY, 2, true, Ramp(10, 29), {}, {}, {}}),
        nesu::pictures::WritePng(PngPicture{2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, Ramp(32, 13), {}, {}, {}}),
        nesu::pictures::WritePng(PngPicture{2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, Ramp(8, 31), {}, {}, {}}),
        nesu::pictures::WritePng(PngPicture{2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {3, 4}, {}, {}, {3}}),
    };
    for (size_t i = 0; i < std::size(bmps); ++i) {
        Save("fuzz_dximage_load", "bmp" + std::to_string(i), bmps[i]);
        Save("fuzz_create_from_dib", "dib" + std::to_string(i), Bytes(bmps[i].begin() + 14, bmps[i].end()));
    }
    for (size_t i = 0; i < std::size(pngs); ++i) Save("fuzz_dximage_load", "png" + std::to_string(i), pngs[i]);

    Save("fuzz_jpeg_decoder", "colour", nesu::pictures::WriteJpeg(8, 8, 3, Ramp(192, 5), 75));
    Save("fuzz_jpeg_decoder", "grey", nesu::pictures::WriteJpeg(9, 3, 1, Ramp(27, 9), 50));

    Save("fuzz_tiff_decoder", "rgb",
         nesu::pictures::WriteTiff(TiffPicture{3, 2, 3, 8, PHOTOMETRIC_RGB, 1, false, {}, Ramp(18, 13)}));
    Save("fuzz_tiff_decoder", "rgba",
         nesu::pictures::WriteTiff(TiffPicture{2, 3, 4, 8, PHOTOMETRIC_RGB, 2, true, {}, Ramp(24, 11)}));
    Save("fuzz_tiff_decoder", "grey",
         nesu::pictures::WriteTiff(TiffPicture{4, 2, 1, 8, PHOTOMETRIC_MINISWHITE, 0, false, {}, Ramp(8, 30)}));
    std::vector<uint16_t> map(3 * 16);
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(i * 1361);
    Save("fuzz_tiff_decoder", "palette",
         nesu::pictures::WriteTiff(TiffPicture{4, 2, 1, 4, PHOTOMETRIC_PALETTE, 0, false, map, {0x01, 0x23, 0x45, 0x67}}));
    return 0;
}
