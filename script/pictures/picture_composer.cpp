/*
 * Composes pictures from layers whose file names are derived from a short code. Scene codes expand
 * through GrpLayerNames into a base and its overlays, while character codes split into three
 * two-character parts. Both paths end in ComposePicture, which loads one layer and blits it over
 * what is already there, so the order of calls is the stacking order. A missing layer shows an
 * error box and the remaining layers are still drawn.
 */
#include "script/pictures/picture_composer.h"

#include "dxdraw/dxsurface/surface.h"
#include "dxdraw/error_box.h"
#include "lib/text.h"
#include "script/config/system_config.h"
#include "script/pictures/script_image.h"
#include "script/pictures/string_helpers.h"
#include "script/state/game_state.h"

namespace nesu {
namespace {

using DxDraw::DxSurface32;

constexpr size_t kGrpPrefixChars = 3;
constexpr size_t kCharacterCodeChars = 7;

// Loads one picture of a code (quiet, recorded) and blits it whole at
// (x, 0) with per-pixel transparency; a missing one shows the box.
void ComposePicture(DxSurface32* target, std::u16string_view name, int x, std::u16string_view label) {
    SurfaceRef picture(LoadScriptImage(ScriptArchive, name, 1, 1));
    if (!picture) {
        ShowMissingPictureBox(label, name);
        return;
    }
    DxDraw::BLTPARAM blt;
    blt.flags = DxDraw::BLT_ALPHA;
    target->Blt(x, 0, picture.get(), nullptr, nullptr, &blt);
}

// The first matching entry wins, and a '*' entry matches every letter, so it belongs at the end of
// the table. Only the given letter is raised to upper case; table letters must already be so. No
// match gives 0.
int PositionOf(char16_t letter, const std::vector<CharPosEntry>& table) {
    const char16_t upper = ToUpperAscii(letter);
    for (const CharPosEntry& e : table)
        if (e.letter == upper || e.letter == u'*') return e.x;
    return 0;
}

}  // namespace

// The base has every layer digit set to 0, and each non-zero digit adds a name with that digit
// alone. "ABC1020" gives "ABC0000", "ABC1000" and "ABC0020". A code that is not 7 or 9 characters
// long gives no names, so nothing is drawn.
std::vector<std::u16string> GrpLayerNames(std::u16string_view code) {
    std::vector<std::u16string> names;
    if (code.size() != kGrpPrefixChars + 4 && code.size() != kGrpPrefixChars + 6) return names;
    const std::u16string_view prefix = code.substr(0, kGrpPrefixChars);
    const std::u16string_view layers = code.substr(kGrpPrefixChars);
    const std::u16string base = std::u16string(prefix) + std::u16string(layers.size(), u'0');
    names.push_back(base);
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i] == u'0') continue;
        std::u16string name = base;
        name[kGrpPrefixChars + i] = layers[i];
        names.push_back(std::move(name));
    }
    return names;
}

void ComposeGrpLayers(DxSurface32* target, std::u16string_view code, std::u16string_view label) {
    if (!target) return;
    for (const std::u16string& name : GrpLayerNames(code)) ComposePicture(target, name, 0, label);
}

void DrawGrpLayers(std::u16string_view code) { ComposeGrpLayers(BackSurface, code, u"GRP"); }

// "A010203" draws "H010000" at x 0, then "A000200" and "A000003" over it at the letter's position.
// A part of "00" is left out, and characters after the seventh are ignored. Any mode other than
// kCharacterModeChr takes the CHL label and positions.
void DrawCharacter(std::u16string_view code, int mode) {
    if (!BackSurface || code.size() < kCharacterCodeChars) return;
    const std::u16string_view letter = code.substr(0, 1);
    const std::u16string_view a = code.substr(1, 2), b = code.substr(3, 2), c = code.substr(5, 2);
    const std::u16string_view label = mode == kCharacterModeChr ? u"CHR" : u"CHL";
    if (a != u"00") ComposePicture(BackSurface, FormatCStringW(u"H%s0000", a), 0, label);
    const int x = PositionOf(letter[0], mode == kCharacterModeChr ? ChrPositions : ChlPositions);
    if (b != u"00") ComposePicture(BackSurface, FormatCStringW(u"%s00%s00", letter, b), x, label);
    if (c != u"00") ComposePicture(BackSurface, FormatCStringW(u"%s0000%s", letter, c), x, label);
}

void ShowMissingPictureBox(std::u16string_view label, std::u16string_view name) {
    DxDraw::ShowErrorBox(platform::Owner::kMainWindow, u"エラー", u"%s:画像ファイル %s がありません。", label,
                         name);
}

}  // namespace nesu
