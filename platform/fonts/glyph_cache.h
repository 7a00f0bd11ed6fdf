// The glyph cache: faces opened once per request, and every character a
// face renders kept, so that a repeated character is rasterised once.
//
// GlyphCache::Open hands out a GlyphFace shared by everyone who asks for the
// same request (face name, height, weight, slant); the cache keeps the most
// recently asked faces open after their users let go, so a font that is made
// again finds its glyphs still there. Each face keeps its rendered glyphs
// and measured advances, the least recently used ones dropped once they pass
// the face's byte budget. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/fonts/font_source.h"

namespace nesu::platform {

class GlyphFace {
public:
    GlyphFace(std::unique_ptr<FontFace> face, size_t byte_budget);
    GlyphFace(const GlyphFace&) = delete;
    GlyphFace& operator=(const GlyphFace&) = delete;

    const FaceInfo& info() const { return face_->info(); }
    int32_t height() const { return height_; }
    int32_t ascent() const { return ascent_; }
    int32_t Advance(uint32_t code_point);
    // Valid until the next Glyph call on this face.
    const GlyphBitmap& Glyph(uint32_t code_point);

    // What the face holds: rendered glyphs and their bytes.
    size_t glyph_count() const { return order_.size(); }
    size_t glyph_bytes() const { return bytes_; }

private:
    using Order = std::list<std::pair<uint32_t, GlyphBitmap>>;

    std::unique_ptr<FontFace> face_;
    int32_t height_;
    int32_t ascent_;
    size_t budget_;
    size_t bytes_ = 0;
    Order order_;  // most recently used first
    std::unordered_map<uint32_t, Order::iterator> glyphs_;
    std::unordered_map<uint32_t, int32_t> advances_;
};

class GlyphCache {
public:
    static constexpr size_t kFaceByteBudget = size_t{16} << 20;
    static constexpr size_t kKeptFaces = 16;

    explicit GlyphCache(std::unique_ptr<FontSource> source, size_t face_byte_budget = kFaceByteBudget);
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // The shared face for the request, or null with `error` set (from the
    // source) when none can serve. A failure is not kept.
    std::shared_ptr<GlyphFace> Open(const FontRequest& request, std::u16string* error);
    // Drops the faces kept for later use; faces still held stay alive.
    void Clear() { faces_.clear(); }
    FontSource& source() { return *source_; }

private:
    std::unique_ptr<FontSource> source_;
    size_t face_budget_;
    std::list<std::pair<FontRequest, std::shared_ptr<GlyphFace>>> faces_;  // most recently opened first
};

// The cache the program draws through: the one a ScopedGlyphCache made
// current, else one over the FreeType source, made on first use.
GlyphCache& CurrentGlyphCache();

// Makes a cache current for a scope (tests give it a source of their own).
class ScopedGlyphCache {
public:
    explicit ScopedGlyphCache(GlyphCache* cache);
    ~ScopedGlyphCache();
    ScopedGlyphCache(const ScopedGlyphCache&) = delete;
    ScopedGlyphCache& operator=(const ScopedGlyphCache&) = delete;

private:
    GlyphCache* previous_;
};

}  // namespace nesu::platform
