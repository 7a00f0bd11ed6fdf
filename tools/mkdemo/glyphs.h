// Japanese labels for the demo pictures, drawn through the program's own
// glyph renderer (DxDraw::DxFont with the installed faces) and laid onto a
// canvas as coverage masks.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "tools/mkdemo/canvas.h"

namespace nesu::DxDraw {
class DxFont;
}

namespace nesu::mkdemo {

enum class Face {
    kGothic,  // "ＭＳ Ｐゴシック": labels and body text
    kMincho,  // "ＭＳ Ｐ明朝": titles
};

struct TextStyle {
    Face face = Face::kGothic;
    int height = 24;  // cell height in pixels
    bool bold = false;
    Color color = Rgb(0xFFFFFF);
    float outline = 0;      // a soft outline of this many pixels around the letters
    Color outline_color = Rgb(0x000000, 0.6f);
    float shadow = 0;       // a soft drop shadow this many pixels right and down
    Color shadow_color = Rgb(0x000000, 0.5f);
};

// Coverage of one line of text: width is the pen advance, height the cell.
struct TextMask {
    int width = 0;
    int height = 0;
    Canvas coverage;  // white, opacity = coverage
};

class Glyphs {
public:
    Glyphs() = default;
    ~Glyphs();
    Glyphs(const Glyphs&) = delete;
    Glyphs& operator=(const Glyphs&) = delete;

    // One line (no line feeds). Throws std::runtime_error when no face can
    // serve it (no Japanese font installed).
    TextMask Render(std::u16string_view text, Face face, int height, bool bold);
    int Measure(std::u16string_view text, Face face, int height, bool bold) {
        return Render(text, face, height, bold).width;
    }

    // Draws text (UTF-8) with its top-left corner at (x, y); returns the advance.
    int Draw(Canvas& canvas, std::string_view text, float x, float y, const TextStyle& style);
    // Centred on (cx, cy).
    void DrawCentered(Canvas& canvas, std::string_view text, float cx, float cy, const TextStyle& style);

private:
    DxDraw::DxFont* FontFor(Face face, int height);

    std::map<std::pair<int, int>, DxDraw::DxFont*> fonts_;
};

}  // namespace nesu::mkdemo
