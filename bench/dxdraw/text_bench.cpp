// Printing one character into the message view's surface (768 x 140, font
// height 32, bold and shadow, anti-aliased), against FreeType's own render
// of the same glyphs at the same size in the same run.
//
// cold: every character is new to the glyph cache, so it is rendered, kept,
// put into the glyph image and blended four times (two shadow, two text
// copies); `added_over_render` is (cold - FreeType) / FreeType, the cost of
// everything but the rendering, which should stay at 1 or below.
// warm: the characters are in the glyph cache (but each differs from the
// one before, so the glyph image is filled again); `frame_share` is one
// character's time over a 1/60 s frame, which should stay below 0.002.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/dxdraw/anchor_timing.h"
#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/text/font.h"
#include "dxdraw/text/text_context.h"
#include "platform/fonts/glyph_cache.h"

namespace nesu::DxDraw {
namespace {

constexpr int kWidth = 768;
constexpr int kHeight = 140;
constexpr int kFontHeight = 32;
constexpr double kFrameSeconds = 1.0 / 60;

// The CJK ideographs: more distinct characters than any run prints.
constexpr uint32_t kFirstIdeograph = 0x4E00;
constexpr uint32_t kIdeographCount = 0x9FFF - 0x4E00 + 1;

class MessageSurface {
public:
    MessageSurface() {
        surface_ = static_cast<DxSurface32*>(CreateSurface(32));
        surface_->Create(kWidth, kHeight);
        surface_->Fill(nullptr, 0, 0);
        font_ = new DxFont();
        font_->Create(u"ＭＳ ゴシック", kFontHeight);
        text_.font = font_;
        text_.box = {0, 0, kWidth, kHeight};
        text_.flags = TEXT_BOLD | TEXT_SHADOW | TEXT_ANTIALIAS;
        text_.extraY = 3;
        text_.Begin(surface_);
    }
    ~MessageSurface() {
        text_.End();
        font_->Release();
        surface_->Release();
    }
    MessageSurface(const MessageSurface&) = delete;
    MessageSurface& operator=(const MessageSurface&) = delete;

    // One character at the next place of a page that never fills, so the
    // box does not scroll.
    void Print(uint32_t c) {
        if (text_.cursorX + kFontHeight > kWidth) {
            text_.cursorX = 0;
            text_.cursorY = (text_.cursorY + kFontHeight + 3) % (3 * (kFontHeight + 3));
        }
        surface_->PutChar(&text_, c);
    }
    platform::GlyphFace* large_face() const { return font_->GetLargeFont(); }

private:
    DxSurface32* surface_ = nullptr;
    DxFont* font_ = nullptr;
    TextContext text_;
};

// FreeType alone: the same face file, the same em size, the same load and
// render calls, with nothing kept.
class PlainFreeType {
public:
    explicit PlainFreeType(const platform::FaceInfo& info) {
        ok_ = FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, info.file.c_str(), info.index, &face_) == 0 &&
              FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(info.pixels_per_em * 64)), 72, 72) == 0;
    }
    ~PlainFreeType() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    PlainFreeType(const PlainFreeType&) = delete;
    PlainFreeType& operator=(const PlainFreeType&) = delete;
    bool ok() const { return ok_; }

    void Render(uint32_t c) {
        FT_Load_Glyph(face_, FT_Get_Char_Index(face_, c), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
        FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL);
        benchmark::DoNotOptimize(face_->glyph->bitmap.buffer);
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
};

void BM_PrintCharacter(benchmark::State& state) {
    MessageSurface view;
    if (!view.large_face()) {
        state.SkipWithError("no Japanese face");
        return;
    }
    PlainFreeType plain(view.large_face()->info());
    if (!plain.ok()) {
        state.SkipWithError("FreeType could not open the face");
        return;
    }

    // Cold: ideographs in order, each new to the cache (the cache drops
    // old ones long before the range comes round again).
    uint32_t next = 0;
    auto cold = [&] {
        view.Print(kFirstIdeograph + next);
        next = (next + 1) % kIdeographCount;
    };
    for (auto _ : state) cold();
    const double coldSeconds = bench::SecondsPerCall(cold, 0.02);
    uint32_t anchorNext = 0;
    const double freetypeSeconds = bench::SecondsPerCall(
        [&] {
            plain.Render(kFirstIdeograph + anchorNext);
            anchorNext = (anchorNext + 1) % kIdeographCount;
        },
        0.02);

    // Warm: a page of kana and kanji printed once, then again and again.
    const std::u16string page = u"今日はいい天気ですね。散歩に行きましょうか。遠くの山が青く見える朝だった。";
    for (char16_t c : page) view.Print(c);
    size_t at = 0;
    const double warmSeconds = bench::SecondsPerCall([&] {
        view.Print(page[at]);
        at = (at + 1) % page.size();
    });

    state.counters["added_over_render"] = (coldSeconds - freetypeSeconds) / freetypeSeconds;
    state.counters["frame_share"] = warmSeconds / kFrameSeconds;
    state.counters["cold_us"] = coldSeconds * 1e6;
    state.counters["warm_us"] = warmSeconds * 1e6;
    state.counters["freetype_us"] = freetypeSeconds * 1e6;
}
BENCHMARK(BM_PrintCharacter)
    ->Name("dxdraw/text/print_character_768x140_h32_bold_shadow_aa")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nesu::DxDraw

BENCHMARK_MAIN();
