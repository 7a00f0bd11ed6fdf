// DxDraw::DxFont: a font the program draws text with, one character at a
// time, into 32-bit surfaces.
//
// A font renders each character into its glyph image, an 8-bit grey image
// whose pixels are coverage levels 0 (no ink) to 15 (solid), and blends
// that image into the target: one level per target pixel with the normal
// font, or, with the large font (four times the height), the sum of the 16
// levels of the 4 x 4 block each target pixel covers, which anti-aliases.
// The faces come from the platform's glyph cache (platform/fonts).
//
// Drawing happens between Begin and End on one glyph state: Begin selects
// the normal or large face into the glyph image's drawing context and the
// state remembers the target; the glyph image keeps the last character
// drawn, so a repeated character is not rendered again until the next
// Begin/End cycle. A font serves one glyph state at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "lib/geometry.h"

namespace nesu::platform {
class GlyphFace;
}

namespace nesu::DxDraw {

class DxImage;
class DxSurface;
class DrawContext;

// 0x00BBGGRR.
using COLORREF = uint32_t;

inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int kFaceNameCapacity = 32;

// A font description.
struct LOGFONTW {
    int32_t lfHeight = 0;  // cell height in pixels
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[kFaceNameCapacity] = {};
};

// The drawing state a font hands out between Begin and End.
struct GLYPHSTATE {
    uint32_t large = 0;                           // 1: the large font is selected
    DxSurface* target = nullptr;                  // drawn into
    DrawContext* dc = nullptr;                    // of the glyph image
    platform::GlyphFace* previousFont = nullptr;  // what the context held before
    uint32_t cachedChar = 0;                      // the code point the glyph image holds; 0 for none
};

class DxFont {
public:
    // Height 16, weight 400, character set 1, face "ＭＳ 明朝"; no faces
    // opened and no glyph image.
    DxFont();
    DxFont(const DxFont&) = delete;
    DxFont& operator=(const DxFont&) = delete;

    // A description of height h, weight 400, character set 1 and the face
    // (cut to 31 units), then CreateIndirect.
    void Create(std::u16string_view face, int height);
    // Replaces the faces and the glyph image (4 x (h + h/2) by 4 x h for
    // height h). Refused with an assertion while the font is begun. Throws
    // ExceptionHandle when no face can serve the description (a height
    // below 1, no Japanese face installed); the font then has none.
    void CreateIndirect(const LOGFONTW* description);
    // The new count; at 0 the font is deleted. A count of 0 stays 0.
    uint32_t Release();

    // When the font is not begun: fills the state (target, the glyph image's
    // context with the large or normal face selected, no cached character)
    // and makes it the state the font serves. Nests for that state; a
    // different state is refused (false, nothing changes) while the font is
    // begun.
    bool Begin(GLYPHSTATE* state, DxSurface* target, uint32_t large);
    // Undoes one Begin of the state the font serves; at the outermost the
    // previous face is selected back and the state's context let go.
    void End(GLYPHSTATE* state);

    // Draws character c in `color` with the cell's top-left corner at
    // (x, y) of the state's target. The cell (x, y, x + size.cx,
    // y + size.cy) is clipped to the target and to the part the glyph image
    // covers; `drawn` (when given) receives the clipped area, empty when
    // nothing was drawn.
    void DrawGlyph(GLYPHSTATE* state, int x, int y, uint32_t c, COLORREF color, const SIZE& size, RECT* drawn);

    const LOGFONTW& GetDescription() const { return m_Description; }
    int32_t GetHeight() const { return m_Description.lfHeight; }
    DxImage* GetGlyphImage() const { return m_pGlyphImage.get(); }
    platform::GlyphFace* GetNormalFont() const { return m_pNormalFont.get(); }
    platform::GlyphFace* GetLargeFont() const { return m_pLargeFont.get(); }
    uint32_t GetRefCount() const { return m_nRefCount; }
    uint32_t GetBeginCount() const { return m_nBeginCount; }

private:
    ~DxFont();
    void DestroyObjects();
    void ClearGlyphImage(DrawContext& dc);
    void SumBlocks(DrawContext& dc);

    LOGFONTW m_Description;
    std::unique_ptr<DxImage> m_pGlyphImage;
    std::shared_ptr<platform::GlyphFace> m_pNormalFont;
    std::shared_ptr<platform::GlyphFace> m_pLargeFont;
    uint32_t m_nRefCount = 1;
    uint32_t m_nBeginCount = 0;
    const GLYPHSTATE* m_pServing = nullptr;  // the state begun, while m_nBeginCount > 0
    RECT m_rcGlyphInk;                       // the part of the glyph image that may hold levels; 0 elsewhere
    std::vector<uint8_t> m_BlockSums;        // the 4 x 4 sums of the glyph image, row by row
    bool m_bBlockSumsValid = false;
};

}  // namespace nesu::DxDraw
