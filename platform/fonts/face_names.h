// The face names of the game's settings and message views, as questions to
// the font matcher.
//
// The game names Windows faces: "ＭＳ 明朝" and "ＭＳ ゴシック" (fixed pitch:
// half-width characters half as wide as full-width ones) and "ＭＳ Ｐ明朝" and
// "ＭＳ Ｐゴシック" (proportional). They stand for a Japanese Mincho (serif) or
// Gothic (sans-serif) face of the same pitch: the question lists the
// Japanese families of that kind and pitch, best first, then the generic
// family. Any other name (a face the player chose from the installed ones)
// is asked as it is, with no pitch wanted. The name itself is never changed
// where it is stored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/font_source.h"

namespace nesu::platform {

enum class FontPitch { kAny, kFixed, kProportional };

struct FaceQuery {
    std::vector<std::string> families;  // UTF-8, best first
    FontPitch pitch = FontPitch::kAny;
};

// An empty name asks for the fixed-pitch Gothic face.
FaceQuery TranslateFaceName(std::u16string_view face);

// Fixed pitch takes mono and dual spacing; proportional takes proportional
// spacing; kAny takes every spacing.
bool SpacingFits(FontPitch pitch, FontSpacing spacing);

}  // namespace nesu::platform
