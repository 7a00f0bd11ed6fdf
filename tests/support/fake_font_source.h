// A font source with made-up glyphs for exact text tests, and a scope that
// makes a glyph cache over it current.
//
// By default a character's advance is half the height below U+0100 and the
// height otherwise, and its glyph is a solid block (level 15) of its
// advance by the height at the pen. Tests replace either rule and read the
// counts of what the cache asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/font_source.h"
#include "platform/fonts/glyph_cache.h"

namespace nesu::test {

struct FakeFonts {
    using GlyphRule = std::function<platform::GlyphBitmap(uint32_t c, int32_t height, int32_t advance)>;
    using AdvanceRule = std::function<int32_t(uint32_t c, int32_t height)>;

    GlyphRule glyph;
    AdvanceRule advance;
    bool fail = false;  // Open gives no face

    std::vector<platform::FontRequest> opened;
    std::vector<uint32_t> rendered;  // each Render call, in order
    int advances = 0;                // Advance calls

    int32_t AdvanceOf(uint32_t c, int32_t h) const {
        if (advance) return advance(c, h);
        return c < 0x100 ? h / 2 : h;
    }
};

// A block of `level` covering w x h at (left, top) of the cell.
inline platform::GlyphBitmap BlockGlyph(int32_t advance, int32_t left, int32_t top, int32_t w, int32_t h,
                                        uint8_t level = 15) {
    platform::GlyphBitmap g;
    g.advance = advance;
    g.left = left;
    g.top = top;
    g.width = w;
    g.height = h;
    g.levels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), level);
    return g;
}

class FakeFace final : public platform::FontFace {
public:
    FakeFace(FakeFonts* fonts, int32_t height) : fonts_(fonts), height_(height) {
        info_.family = u"Fake";
        info_.spacing = platform::FontSpacing::kDual;
        info_.pixels_per_em = height;
    }
    const platform::FaceInfo& info() const override { return info_; }
    int32_t height() const override { return height_; }
    int32_t ascent() const override { return height_ * 3 / 4; }
    int32_t Advance(uint32_t c) override {
        ++fonts_->advances;
        return fonts_->AdvanceOf(c, height_);
    }
    platform::GlyphBitmap Render(uint32_t c) override {
        fonts_->rendered.push_back(c);
        const int32_t advance = fonts_->AdvanceOf(c, height_);
        if (fonts_->glyph) return fonts_->glyph(c, height_, advance);
        return BlockGlyph(advance, 0, 0, advance, height_);
    }

private:
    FakeFonts* fonts_;
    int32_t height_;
    platform::FaceInfo info_;
};

class FakeFontSource final : public platform::FontSource {
public:
    explicit FakeFontSource(FakeFonts* fonts) : fonts_(fonts) {}
    std::unique_ptr<platform::FontFace> Open(const platform::FontRequest& request, std::u16string* error) override {
        fonts_->opened.push_back(request);
        if (fonts_->fail || request.height < 1) {
            if (error) *error = u"no face for the test";
            return nullptr;
        }
        return std::make_unique<FakeFace>(fonts_, request.height);
    }

private:
    FakeFonts* fonts_;
};

// Everything drawn while it lives goes through a fresh cache over the fake.
class FakeFontScope {
public:
    explicit FakeFontScope(size_t face_byte_budget = platform::GlyphCache::kFaceByteBudget)
        : cache(std::make_unique<FakeFontSource>(&fonts), face_byte_budget), scope_(&cache) {}

    FakeFonts fonts;
    platform::GlyphCache cache;

private:
    platform::ScopedGlyphCache scope_;
};

}  // namespace nesu::test
