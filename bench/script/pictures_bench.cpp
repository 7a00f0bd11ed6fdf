// A GRP change through the game's picture lookup: a base picture and two
// layers, PNG members of a zlib-packed archive, each read, unpacked,
// decoded and composed onto BackSurface with per-pixel transparency;
// against the same three pictures decoded from memory by plain libpng
// straight into a surface's rows and blitted with the same kernel, in the
// same run. Counter x_anchor = our time / the anchor's (goal <= 1.15).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/dxdraw/anchor_timing.h"
#include "bench/dxdraw/png_memory_reader.h"
#include "dxdraw/dxsurface/library_init.h"
#include "dxdraw/dxsurface/surface.h"
#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "script/pictures/picture_composer.h"
#include "script/state/game_state.h"
#include "tools/picture_writers/picture_writers.h"
#include "tools/safpack/saf_writer.h"

namespace nesu {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A background painting: smooth shapes with a little grain, opaque.
std::vector<uint8_t> Background() {
    std::mt19937 rng(3);
    pictures::PngPicture p;
    p.width = kWidth;
    p.height = kHeight;
    p.color_type = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int grain = static_cast<int>(rng() % 5);
            p.rows.push_back(static_cast<uint8_t>((x / 4 + grain) & 255));
            p.rows.push_back(static_cast<uint8_t>((y / 3 + grain) & 255));
            p.rows.push_back(static_cast<uint8_t>((128 + (x - y) / 5 + grain) & 255));
        }
    return pictures::WritePng(p);
}

// A layer: a figure from `from` to `to` of each row with soft edges, the
// rest invisible.
std::vector<uint8_t> Layer(int from, int to, uint32_t seed) {
    std::mt19937 rng(seed);
    pictures::PngPicture p;
    p.width = kWidth;
    p.height = kHeight;
    p.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int a = 0;
            if (x >= from && x < to)
                a = 255;
            else if (x >= from - 8 && x < from)
                a = 255 - (from - x) * 30;
            else if (x >= to && x < to + 8)
                a = 255 - (x - to + 1) * 30;
            const int grain = static_cast<int>(rng() % 5);
            p.rows.insert(p.rows.end(), {static_cast<uint8_t>((x * 3 + seed + grain) & 255),
                                         static_cast<uint8_t>((y * 2 + grain) & 255),
                                         static_cast<uint8_t>(((x ^ y) + seed) & 255), static_cast<uint8_t>(a)});
        }
    return pictures::WritePng(p);
}

// Plain libpng into the surface's own rows: blue, green, red and the
// transparency byte (alpha inverted; opaque filler for RGB).
void DecodeInto(const std::vector<uint8_t>& file, DxDraw::DxSurface32* target, std::vector<png_bytep>& rows) {
    bench::PngMemoryReader reader{file.data(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, bench::PngMemoryReader::Read);
    png_read_info(png, info);
    png_set_bgr(png);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    else
        png_set_invert_alpha(png);
    for (int y = 0; y < kHeight; ++y) rows[y] = target->GetPixelAddress(0, y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

class Fixture {
public:
    Fixture() : files{Background(), Layer(100, 360, 7), Layer(420, 700, 11)} {
        DxDraw::InitBlitter();
        folder_ = std::filesystem::temp_directory_path() / ("nesu_bench_grp_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        using safpack::File;
        using safpack::Packing;
        safpack::SafNode root = safpack::Folder(u"", {File(u"BGA0000.png", files[0], Packing::Packed),
                                                      File(u"BGA0100.png", files[1], Packing::Packed),
                                                      File(u"BGA0002.png", files[2], Packing::Packed)});
        std::string error;
        auto bytes = safpack::BuildSafArchive(root, safpack::SafOptions{}, &error);
        const std::filesystem::path path = folder_ / "script.saf";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes->data(), 1, bytes->size(), f);
        std::fclose(f);
        archive_.reset(OpenSafArchive(Utf8ToUtf16(path.string())));
        ScriptArchive = archive_.get();
        back_ = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
        back_->Create(kWidth, kHeight);
        BackSurface = back_;
        decoded_ = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
        decoded_->Create(kWidth, kHeight);
        rows_.resize(kHeight);
    }
    ~Fixture() {
        ScriptArchive = nullptr;
        BackSurface = nullptr;
        archive_.reset();
        back_->Release();
        decoded_->Release();
        std::filesystem::remove_all(folder_);
    }

    void Ours() { DrawGrpLayers(u"BGA0102"); }
    void Anchor() {
        DxDraw::BLTPARAM blt;
        blt.flags = DxDraw::BLT_ALPHA;
        for (const auto& file : files) {
            DecodeInto(file, decoded_, rows_);
            back_->Blt(0, 0, decoded_, nullptr, nullptr, &blt);
        }
    }

    const std::vector<uint8_t> files[3];

private:
    std::filesystem::path folder_;
    ComPtr<IArchive> archive_;
    DxDraw::DxSurface32* back_ = nullptr;
    DxDraw::DxSurface32* decoded_ = nullptr;
    std::vector<png_bytep> rows_;
};

void BM_GrpChange(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) fixture.Ours();
    const double ours = bench::SecondsPerCall([&] { fixture.Ours(); }, 0.1, 5);
    const double anchor = bench::SecondsPerCall([&] { fixture.Anchor(); }, 0.1, 5);
    state.counters["x_anchor"] = ours / anchor;
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["anchor_ms"] = anchor * 1e3;
}
BENCHMARK(BM_GrpChange)->Name("script/pictures/grp_change_base_and_two_layers")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesu

BENCHMARK_MAIN();
