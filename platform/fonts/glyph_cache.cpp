/*
 * Keeps opened faces and their rendered glyphs in least-recently-used order, and picks the cache
 * the program draws through. Opening a request searches the kept faces and asks the font source
 * only on a miss. A face measures from its stored glyphs, then from its stored advances, and asks
 * the wrapped font last. The glyph list holds the bitmaps and the map holds iterators into it, so
 * the two must change together.
 */
#include "platform/fonts/glyph_cache.h"

namespace nesu::platform {
namespace {

GlyphCache* g_current = nullptr;

// Counts a fixed cost beside the levels, so glyphs without ink use up budget too.
size_t BytesOf(const GlyphBitmap& g) { return g.levels.size() + sizeof(GlyphBitmap) + 32; }

}  // namespace

GlyphFace::GlyphFace(std::unique_ptr<FontFace> face, size_t byte_budget)
    : face_(std::move(face)), height_(face_->height()), ascent_(face_->ascent()), budget_(byte_budget) {}

int32_t GlyphFace::Advance(uint32_t code_point) {
    if (auto it = glyphs_.find(code_point); it != glyphs_.end()) return it->second->second.advance;
    if (auto it = advances_.find(code_point); it != advances_.end()) return it->second;
    const int32_t advance = face_->Advance(code_point);
    // Advances are a few bytes each; the count of distinct characters of a
    // game's text bounds them.
    advances_.emplace(code_point, advance);
    return advance;
}

const GlyphBitmap& GlyphFace::Glyph(uint32_t code_point) {
    if (auto it = glyphs_.find(code_point); it != glyphs_.end()) {
        // Splicing moves the node itself, so the iterator kept in glyphs_ stays valid.
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    GlyphBitmap g = face_->Render(code_point);
    const size_t bytes = BytesOf(g);
    // Drop the least recently used glyphs; the new one stays even when it
    // alone passes the budget.
    while (!order_.empty() && bytes_ + bytes > budget_) {
        bytes_ -= BytesOf(order_.back().second);
        // The map entry goes first, because its key is read from the node that pop_back destroys.
        glyphs_.erase(order_.back().first);
        order_.pop_back();
    }
    advances_.emplace(code_point, g.advance);
    order_.emplace_front(code_point, std::move(g));
    glyphs_.emplace(code_point, order_.begin());
    bytes_ += bytes;
    return order_.front().second;
}

GlyphCache::GlyphCache(std::unique_ptr<FontSource> source, size_t face_byte_budget)
    : source_(std::move(source)), face_budget_(face_byte_budget) {}

std::shared_ptr<GlyphFace> GlyphCache::Open(const FontRequest& request, std::u16string* error) {
    for (auto it = faces_.begin(); it != faces_.end(); ++it) {
        if (it->first == request) {
            faces_.splice(faces_.begin(), faces_, it);
            return faces_.front().second;
        }
    }
    std::unique_ptr<FontFace> face = source_->Open(request, error);
    if (!face) return nullptr;
    auto shared = std::make_shared<GlyphFace>(std::move(face), face_budget_);
    faces_.emplace_front(request, shared);
    if (faces_.size() > kKeptFaces) faces_.pop_back();
    return shared;
}

GlyphCache& CurrentGlyphCache() {
    if (g_current) return *g_current;
    static GlyphCache system_cache(CreateFreeTypeFontSource());
    return system_cache;
}

// Scopes nest: each restores what was current before it, so they must end in reverse order.
ScopedGlyphCache::ScopedGlyphCache(GlyphCache* cache) : previous_(g_current) { g_current = cache; }
ScopedGlyphCache::~ScopedGlyphCache() { g_current = previous_; }

}  // namespace nesu::platform
