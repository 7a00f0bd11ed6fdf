// Fonts: where the program's text gets its glyphs.
//
// A FontSource finds a face for a request (a face name as the program and
// its settings name it, and a cell height in pixels) and opens it at that
// size as a FontFace, which measures and renders single characters. The
// program draws every character itself from the rendered coverage, so all a
// face hands out is the pen advance and a small grey bitmap of 16 levels
// (0 no ink, 15 solid).
//
// The system's source is FreeType over fontconfig (CreateFreeTypeFontSource);
// tests use sources of their own. What the program draws with goes through
// the glyph cache (glyph_cache.h), which keeps what a face has rendered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nesu::platform {

// How the advances of a face are laid out (fontconfig's spacing values).
enum class FontSpacing : int32_t {
    kProportional = 0,
    kDual = 90,       // full-width characters twice the half-width ones
    kMono = 100,      // one advance for every character
    kCharCell = 110,  // a fixed cell, bitmap-font style
};

struct FontRequest {
    std::u16string face;   // e.g. u"ＭＳ ゴシック"; empty asks for the default face
    int32_t height = 16;   // cell height in pixels (ascent + descent)
    int32_t weight = 400;  // 1..1000 as in font descriptions; 0 is normal
    bool italic = false;
    friend bool operator==(const FontRequest&, const FontRequest&) = default;
};

// What a request was given.
struct FaceInfo {
    std::string file;       // the font file
    int32_t index = 0;      // the face inside it
    std::u16string family;  // the family name, as the face itself gives it first
    FontSpacing spacing = FontSpacing::kProportional;
    double pixels_per_em = 0;  // the em size the face is set to
};

// One character rendered with the pen at (0, 0) of its cell: the cell's top
// edge is y 0 and the baseline lies at the face's ascent. Only the inked box
// is kept: level (x, y) of the cell is levels[(y - top) * width + (x - left)]
// inside the box and 0 outside it. A character without ink has an empty box.
struct GlyphBitmap {
    int32_t advance = 0;  // pen advance in whole pixels
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> levels;  // rows top-down, values 0..15
};

inline constexpr int kGlyphLevels = 16;

// A face at one size. A character the face lacks gets the face's own
// missing-glyph shape, as the system's text drawing shows it.
class FontFace {
public:
    virtual ~FontFace() = default;
    virtual const FaceInfo& info() const = 0;
    // The cell height the face was opened at, and the part of it above the
    // baseline.
    virtual int32_t height() const = 0;
    virtual int32_t ascent() const = 0;
    // The pen advance of a character in whole pixels.
    virtual int32_t Advance(uint32_t code_point) = 0;
    virtual GlyphBitmap Render(uint32_t code_point) = 0;
};

class FontSource {
public:
    virtual ~FontSource() = default;
    // The face for a request, or null with `error` saying why none can
    // serve (a height below 1, no Japanese face on the machine).
    virtual std::unique_ptr<FontFace> Open(const FontRequest& request, std::u16string* error) = 0;
};

// FreeType faces found through fontconfig. Face names are matched with the
// language always Japanese; the Windows face names the game uses ("ＭＳ 明朝",
// "ＭＳ ゴシック" and their proportional "Ｐ" forms) ask for a Japanese face of
// the same style and pitch (see face_names.h). Only a face that really has
// Japanese glyphs is taken.
std::unique_ptr<FontSource> CreateFreeTypeFontSource();

// The installed fixed-pitch Japanese faces, for the settings: outline faces
// for Japanese whose spacing is mono, dual or character cell, without the
// vertical-writing "@" faces; each by its Japanese family name where it has
// one, sorted, without repeats.
std::vector<std::u16string> ListFixedPitchJapaneseFaces();

}  // namespace nesu::platform
