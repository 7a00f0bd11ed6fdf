/*
 * Turns a Windows font face name into a list of font families to look for and the pitch wanted,
 * and tells whether a font's spacing suits that pitch. The known Japanese faces are looked up in a
 * table whose two flags, mincho and proportional, pick one of four family lists; other names pass
 * through unchanged apart from their encoding.
 */
#include "platform/fonts/face_names.h"

#include "lib/text.h"

namespace nesu::platform {
namespace {

// Japanese families by kind and pitch, the ones Debian ships first.
const std::vector<std::string>& MinchoFixed() {
    // Built on the first call and shared afterwards; TranslateFaceName copies it into its result.
    // The list closes with a generic family name as the last resort.
    static const std::vector<std::string> v{"IPAMincho",       "TakaoMincho",  "IPAMonaMincho",
                                            "Sazanami Mincho", "Kochi Mincho", "serif"};
    return v;
}
const std::vector<std::string>& MinchoProportional() {
    static const std::vector<std::string> v{"IPAPMincho",        "TakaoPMincho",  "IPAexMincho",
                                            "Noto Serif CJK JP", "Noto Serif JP", "serif"};
    return v;
}
const std::vector<std::string>& GothicFixed() {
    static const std::vector<std::string> v{
        "IPAGothic",    "TakaoGothic",           "VL Gothic", "IPAMonaGothic", "Sazanami Gothic",
        "Kochi Gothic", "Noto Sans Mono CJK JP", "sans-serif"};
    return v;
}
const std::vector<std::string>& GothicProportional() {
    static const std::vector<std::string> v{"IPAPGothic",       "TakaoPGothic", "VL PGothic", "IPAexGothic",
                                            "Noto Sans CJK JP", "Noto Sans JP", "sans-serif"};
    return v;
}

struct WindowsFace {
    std::u16string_view name;
    bool mincho;
    bool proportional;
};

// The full-width names of Japanese Windows and the English ones of other
// editions.
constexpr WindowsFace kWindowsFaces[] = {
    {u"ＭＳ 明朝", true, false},       {u"MS Mincho", true, false},      {u"ＭＳ Ｐ明朝", true, true},
    {u"MS PMincho", true, true},       {u"ＭＳ ゴシック", false, false}, {u"MS Gothic", false, false},
    {u"ＭＳ Ｐゴシック", false, true}, {u"MS PGothic", false, true},
};

}  // namespace

FaceQuery TranslateFaceName(std::u16string_view face) {
    // An empty name takes the fixed-pitch gothic row, so it never reaches the fallback.
    if (face.empty()) face = u"ＭＳ ゴシック";
    for (const WindowsFace& w : kWindowsFaces) {
        // The whole name must match apart from case, so a longer name containing "MS Gothic" is no
        // match.
        if (!EqualsNoCase(face, w.name)) continue;
        FaceQuery q;
        q.pitch = w.proportional ? FontPitch::kProportional : FontPitch::kFixed;
        // For example, "MS PMincho" has both flags set and gets MinchoProportional with
        // kProportional.
        q.families = w.mincho ? (w.proportional ? MinchoProportional() : MinchoFixed())
                              : (w.proportional ? GothicProportional() : GothicFixed());
        return q;
    }
    // An unknown face becomes the only family, and kAny makes SpacingFits accept whatever spacing
    // it has.
    return FaceQuery{{Utf16ToUtf8(face)}, FontPitch::kAny};
}

bool SpacingFits(FontPitch pitch, FontSpacing spacing) {
    switch (pitch) {
        // Dual spacing counts as fixed too, while kProportional accepts neither kMono nor kDual.
        case FontPitch::kFixed: return spacing == FontSpacing::kMono || spacing == FontSpacing::kDual;
        case FontPitch::kProportional: return spacing == FontSpacing::kProportional;
        case FontPitch::kAny: break;
    }
    return true;
}

}  // namespace nesu::platform
