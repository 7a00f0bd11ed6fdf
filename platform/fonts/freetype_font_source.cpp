// The system's font source: fontconfig finds the face, FreeType measures and
// renders it.
//
// Sizes follow the Windows convention the game was laid out with: a font of
// height h has a cell of h pixels from the top of its ascent to the bottom
// of its descent, taken from the OS/2 table's Windows ascent and descent
// (the hhea ascender and descender when a face has no OS/2 table), and the
// baseline at the scaled ascent. Advances are the hinted ones, in whole
// pixels. Coverage is rendered in 256 greys and mapped to 16 levels.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lib/format.h"
#include "lib/text.h"
#include "platform/fonts/face_names.h"
#include "platform/fonts/font_source.h"

namespace nesu::platform {
namespace {

// A kana and a kanji: a face that has both draws Japanese text.
constexpr uint32_t kProbeKana = 0x3042;   // あ
constexpr uint32_t kProbeKanji = 0x6F22;  // 漢

// Advance and Render share these flags, so a measured advance and a rendered one agree. Embedded
// bitmap strikes are skipped, so a scalable face gives its outlines at the size that was set.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;

// Owns the FreeType handle. The source and its faces hold it through shared_ptr, because
// FT_Done_FreeType also closes faces that are still open: the handle must go after the last of
// them.
class FtLibrary {
public:
    FtLibrary() {
        // A failed start leaves the handle null, which Open checks before it touches a font file.
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    ~FtLibrary() {
        if (library_) FT_Done_FreeType(library_);
    }
    FtLibrary(const FtLibrary&) = delete;
    FtLibrary& operator=(const FtLibrary&) = delete;
    FT_Library get() const { return library_; }

private:
    FT_Library library_ = nullptr;
};

// FcInit runs once, at the first call. If it fails, this call and the later ones give null, and
// both callers then answer with an empty list.
FcConfig* FontConfig() {
    // The process's one configuration, shared with the toolkit.
    static const bool ready = FcInit() == FcTrue;
    return ready ? FcConfigGetCurrent() : nullptr;
}

std::string LowerAscii(std::string s) {
    for (char& c : s) c = ToLowerAscii(c);
    return s;
}

// A font that states no spacing, or a value outside the three named ones, counts as proportional.
FontSpacing SpacingOf(FcPattern* p) {
    int spacing = FC_PROPORTIONAL;
    if (FcPatternGetInteger(p, FC_SPACING, 0, &spacing) != FcResultMatch) return FontSpacing::kProportional;
    switch (spacing) {
        case FC_DUAL: return FontSpacing::kDual;
        case FC_MONO: return FontSpacing::kMono;
        case FC_CHARCELL: return FontSpacing::kCharCell;
        default: return FontSpacing::kProportional;
    }
}

// Reads the values at index 0, 1, 2 and so on until fontconfig has no more. The strings belong to
// the pattern, so they are copied and the result outlives it.
std::vector<std::string> StringsOf(FcPattern* p, const char* object) {
    std::vector<std::string> out;
    FcChar8* s = nullptr;
    for (int i = 0; FcPatternGetString(p, object, i, &s) == FcResultMatch; ++i)
        out.emplace_back(reinterpret_cast<const char*>(s));
    return out;
}

// Tests what fontconfig knows about the font without opening its file; a font with no character
// set counts as having no Japanese. OpenCandidate repeats the test on the face's own character
// map.
bool CharsetHasJapanese(FcPattern* p) {
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
    return FcCharSetHasChar(cs, kProbeKana) && FcCharSetHasChar(cs, kProbeKanji);
}

// Owns the FT_Face and a share of the library. The destructor's body runs before the members go,
// so the face is closed while the library still lives. Advance and Render both load into the
// face's single glyph slot, so each call overwrites what the last one left there.
class FreeTypeFace final : public FontFace {
public:
    FreeTypeFace(std::shared_ptr<FtLibrary> library, FT_Face face, FaceInfo info, int32_t height, int32_t ascent)
        : library_(std::move(library)), face_(face), info_(std::move(info)), height_(height), ascent_(ascent) {}
    ~FreeTypeFace() override { FT_Done_Face(face_); }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    const FaceInfo& info() const override { return info_; }
    int32_t height() const override { return height_; }
    int32_t ascent() const override { return ascent_; }

    int32_t Advance(uint32_t code_point) override {
        // A character the face lacks has glyph index 0, the missing-glyph shape, so it is still
        // measured; a glyph that fails to load counts as 0 wide.
        if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, code_point), kLoadFlags) != 0) return 0;
        // Advances are in 1/64 pixel; adding half a pixel before the shift rounds them. 7.5 pixels
        // is 480, and (480 + 32) >> 6 gives 8.
        return static_cast<int32_t>((face_->glyph->advance.x + 32) >> 6);
    }

    GlyphBitmap Render(uint32_t code_point) override {
        GlyphBitmap g;
        if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, code_point), kLoadFlags) != 0) return g;
        FT_GlyphSlot slot = face_->glyph;
        // Set before the early returns below, so a space or a glyph that cannot be rendered still
        // moves the pen although its box is empty.
        g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
        const FT_Bitmap& b = slot->bitmap;
        if (b.width == 0 || b.rows == 0) return g;
        if (b.pixel_mode != FT_PIXEL_MODE_GRAY && b.pixel_mode != FT_PIXEL_MODE_MONO) return g;
        g.left = slot->bitmap_left;
        // FreeType counts bitmap_top upwards from the baseline, the cell counts downwards from its
        // top edge. With an ascent of 14 and a bitmap_top of 12 the box starts at row 2; ink above
        // the cell gives a negative top.
        g.top = ascent_ - slot->bitmap_top;
        g.width = static_cast<int32_t>(b.width);
        g.height = static_cast<int32_t>(b.rows);
        g.levels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        // Grey values 0..grays-1 to levels, rounded to the nearest.
        const int grays = b.pixel_mode == FT_PIXEL_MODE_GRAY ? std::clamp<int>(b.num_grays - 1, 1, 255) : 1;
        uint8_t level_of[256];
        if (grays != 255) {
            // The doubling and the + 1 round to the nearest level, and values above the highest
            // grey are held to it. With grays 3, v 1 gives (30 / 3 + 1) / 2 = 5; with grays 1, v 1
            // gives 31 / 2 = 15, so a set mono pixel is solid.
            for (int v = 0; v < 256; ++v)
                level_of[v] = static_cast<uint8_t>(std::min(v, grays) * (kGlyphLevels - 1) * 2 / grays + 1) / 2;
        }
        // (Plain locals: stores through a byte pointer would otherwise
        // reload the sizes every pixel.)
        const int width = g.width, height = g.height;
        uint8_t* levels = g.levels.data();
        for (int y = 0; y < height; ++y) {
            // FreeType's rows lie pitch bytes apart, which can be more than the width, while the
            // rows of levels are packed without gaps.
            const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
            uint8_t* out = levels + static_cast<size_t>(y) * static_cast<size_t>(width);
            // The usual 256-grey case. The product steps where the division does: v 8 gives 16 x
            // 241 = 3856, level 0, and v 9 gives 17 x 241 = 4097, level 1; v 255 gives 63383 >> 12
            // = 15.
            if (b.pixel_mode == FT_PIXEL_MODE_GRAY && grays == 255) {
                // round(v x 15 / 255) = (v + 8) / 17, in a form that
                // vectorises.
                for (int x = 0; x < width; ++x)
                    out[x] = static_cast<uint8_t>(((static_cast<uint32_t>(row[x]) + 8) * 241) >> 12);
            } else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
                for (int x = 0; x < width; ++x) out[x] = level_of[row[x]];
            } else {
                // Mono rows hold eight pixels a byte, the leftmost in the top bit: x 10 is in byte
                // 1, shifted down by 5.
                for (int x = 0; x < width; ++x) out[x] = level_of[(row[x >> 3] >> (7 - (x & 7))) & 1];
            }
        }
        return g;
    }

private:
    std::shared_ptr<FtLibrary> library_;
    FT_Face face_;
    FaceInfo info_;
    int32_t height_;
    int32_t ascent_;
};

// Holds copies, not pointers into fontconfig's patterns, because the font set is destroyed before
// a candidate is opened.
struct Candidate {
    std::string file;
    int index = 0;
    std::string family;
    FontSpacing spacing = FontSpacing::kProportional;
    int rank = 0;  // 0 best: family asked for and pitch fitting
};

// Candidates ranks what fontconfig knows, and OpenCandidate then tests the real file. Faces share
// the library, so they may outlive the source.
class FreeTypeFontSource final : public FontSource {
public:
    FreeTypeFontSource() : library_(std::make_shared<FtLibrary>()) {}

    // The first candidate that opens wins, so a damaged or unsuitable file costs one try and not
    // the request. `error` may be null and is written only on failure.
    std::unique_ptr<FontFace> Open(const FontRequest& request, std::u16string* error) override {
        auto fail = [&](std::u16string text) -> std::unique_ptr<FontFace> {
            if (error) *error = std::move(text);
            return nullptr;
        };
        if (request.height < 1) return fail(Format(u"Font height %d is below 1.", request.height));
        if (!library_->get()) return fail(u"The font library could not be started.");
        for (const Candidate& c : Candidates(request)) {
            if (auto face = OpenCandidate(c, request.height)) return face;
        }
        return fail(
            u"No Japanese font is installed, so the text cannot be drawn. Install one, for example "
            u"the Debian packages fonts-ipafont-gothic and fonts-ipafont-mincho.");
    }

private:
    // The faces fontconfig offers for the request that have Japanese
    // glyphs, best first: a family the request names (after fontconfig's own
    // aliases) before any other, and within each the fitting pitch first,
    // otherwise in fontconfig's order.
    std::vector<Candidate> Candidates(const FontRequest& request) const {
        std::vector<Candidate> out;
        FcConfig* config = FontConfig();
        if (!config) return out;
        const FaceQuery query = TranslateFaceName(request.face);
        FcPattern* pattern = FcPatternCreate();
        for (const std::string& f : query.families)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Weights of 0 and below are read as 400 and higher ones are held to 1000. Fontconfig has
        // a weight scale of its own, so the value is converted: 400 becomes 80.
        FcPatternAddInteger(pattern, FC_WEIGHT,
                            FcWeightFromOpenType(std::clamp(request.weight > 0 ? request.weight : 400, 1, 1000)));
        FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Both substitutions must come before the sort, which expects a pattern with the
        // configuration's rules and the defaults filled in.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);

        // Read after the substitution, so the aliases it added count as asked for. Both sides are
        // lowered before they are compared, so ASCII case does not matter.
        std::vector<std::string> asked;
        for (const std::string& f : StringsOf(pattern, FC_FAMILY)) asked.push_back(LowerAscii(f));

        FcResult result = FcResultNoMatch;
        // FcFalse turns trimming off: fonts that add no new characters stay in the list and can
        // serve as fallbacks.
        FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        if (!set) return out;
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* file = nullptr;
            FcBool outline = FcFalse;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
            // In a sort the pattern's outline wish is a preference and not a filter, so bitmap
            // fonts have to be dropped here. A font that does not say is kept for the scalable
            // test in OpenCandidate.
            if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) continue;
            if (!CharsetHasJapanese(font)) continue;
            Candidate c;
            c.file = reinterpret_cast<const char*>(file);
            FcPatternGetInteger(font, FC_INDEX, 0, &c.index);
            c.spacing = SpacingOf(font);
            const std::vector<std::string> families = StringsOf(font, FC_FAMILY);
            if (!families.empty()) c.family = families.front();
            bool named = false;
            for (const std::string& f : families)
                named = named || std::find(asked.begin(), asked.end(), LowerAscii(f)) != asked.end();
            // The family outweighs the pitch: 0 is named and fitting, 1 named with the wrong
            // pitch, 2 another family that fits, 3 neither.
            c.rank = (named ? 0 : 2) + (SpacingFits(query.pitch, c.spacing) ? 0 : 1);
            out.push_back(std::move(c));
        }
        FcFontSetDestroy(set);
        // The sort must be stable: within a rank fontconfig's order carries how well weight and
        // slant match, and a plain sort could lose it.
        std::stable_sort(out.begin(), out.end(),
                         [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
        return out;
    }

    // Null sends Open on to the next candidate. Until FreeTypeFace takes the face over, every way
    // out has to go through `drop`, or the face would leak.
    std::unique_ptr<FontFace> OpenCandidate(const Candidate& c, int32_t height) const {
        FT_Face face = nullptr;
        if (FT_New_Face(library_->get(), c.file.c_str(), c.index, &face) != 0) return nullptr;
        auto drop = [&] {
            FT_Done_Face(face);
            return nullptr;
        };
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return drop();
        // Only a face whose own character map has Japanese glyphs is taken.
        if (FT_Get_Char_Index(face, kProbeKana) == 0 || FT_Get_Char_Index(face, kProbeKanji) == 0) return drop();
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);

        int64_t above = face->ascender;
        // FreeType gives the descender as a negative number; the sign is turned so that the two
        // parts add up to the cell.
        int64_t below = -static_cast<int64_t>(face->descender);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF. A table whose two Windows
        // values are both 0 is passed over as well, since it would leave no cell to scale to.
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            above = os2->usWinAscent;
            below = os2->usWinDescent;
        }
        // With no usable metrics the em itself becomes the whole cell, which also keeps the
        // divisions below from dividing by zero.
        if (above + below <= 0) {
            above = face->units_per_EM;
            below = 0;
        }
        // The em is scaled so that ascent plus descent fill the height. With 2048 units per em,
        // 1872 above and 432 below, height 16 gives an em of 16 x 2048 / 2304 = 14.22 pixels, set
        // as 910 / 64, and an ascent of 13.
        const double em_pixels = static_cast<double>(height) * face->units_per_EM / static_cast<double>(above + below);
        const auto em_26_6 = static_cast<FT_F26Dot6>(std::lround(em_pixels * 64));
        // At 72 dpi a point is a pixel, so the size in 1/64 pixel can be passed as it is; the
        // width of 0 means the same as the height.
        if (FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(em_26_6, 1), 72, 72) != 0) return drop();
        const auto ascent = static_cast<int32_t>(std::lround(static_cast<double>(height) * above / (above + below)));

        FaceInfo info;
        info.file = c.file;
        info.index = c.index;
        info.family = Utf8ToUtf16(c.family);
        info.spacing = c.spacing;
        info.pixels_per_em = em_pixels;
        return std::make_unique<FreeTypeFace>(library_, face, std::move(info), height, ascent);
    }

    std::shared_ptr<FtLibrary> library_;
};

}  // namespace

std::unique_ptr<FontSource> CreateFreeTypeFontSource() { return std::make_unique<FreeTypeFontSource>(); }

std::vector<std::u16string> ListFixedPitchJapaneseFaces() {
    std::vector<std::u16string> out;
    FcConfig* config = FontConfig();
    if (!config) return out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // FcFontList returns only the properties named here, so whatever the loop reads from a font
    // has to be in this list.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        const FontSpacing spacing = SpacingOf(font);
        if (spacing != FontSpacing::kMono && spacing != FontSpacing::kDual && spacing != FontSpacing::kCharCell)
            continue;
        const std::vector<std::string> families = StringsOf(font, FC_FAMILY);
        if (families.empty()) continue;
        const std::vector<std::string> langs = StringsOf(font, FC_FAMILYLANG);
        std::string name = families.front();
        // The two lists run in parallel: langs[k] is the language of families[k]. Names "A" (en)
        // and "B" (ja) give "B"; without a "ja" entry the first name stays.
        for (size_t k = 0; k < families.size() && k < langs.size(); ++k) {
            if (langs[k] == "ja") {
                name = families[k];
                break;
            }
        }
        if (name.empty() || name[0] == '@') continue;
        out.push_back(Utf8ToUtf16(name));
    }
    FcFontSetDestroy(set);
    // Several styles of one family give the same name. unique drops only neighbouring repeats, so
    // the sort, by UTF-16 code unit, must come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace nesu::platform
