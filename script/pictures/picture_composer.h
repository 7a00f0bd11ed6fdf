// The two composers that turn the scenario's picture codes into layered
// pictures on BackSurface: GRP codes (backgrounds) and character codes
// (CHR and CHL). Each picture is loaded afresh (or taken decoded ahead,
// picture_jobs.h), blended with per-pixel transparency over what is already
// there (a picture without a transparent pixel is copied, which gives the
// same bytes) and released; BackSurface is never cleared here. A missing picture
// shows a message box and the composition goes on with the next one; a
// picture that is present but does not decode raises its error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nesu {

namespace DxDraw {
class DxSurface32;
}

// The pictures of a GRP code in drawing order: a code of 7 characters (a
// 3-character prefix and 4 layer characters) or 9 (prefix and 6) gives
// the base picture, the prefix and zeros, and one picture for each layer
// character other than '0', that character in its own place among the
// zeros. Any other length gives none.
std::vector<std::u16string> GrpLayerNames(std::u16string_view code);

// Composes the pictures of a GRP code onto the target from the script
// archive (recorded in the picture history); a missing one shows
// "<label>:画像ファイル <name> がありません。". Nothing without a target.
void ComposeGrpLayers(DxDraw::DxSurface32* target, std::u16string_view code, std::u16string_view label);

// A GRP code onto BackSurface; missing pictures are reported as "GRP".
void DrawGrpLayers(std::u16string_view code);

// The character-code modes.
inline constexpr int kCharacterModeChr = 3;
inline constexpr int kCharacterModeChl = 4;

// A character code onto BackSurface: character 1 is the character's letter
// L, characters 2-3, 4-5 and 6-7 the fields A, B and C ("00" is none).
// A draws "H" A "0000" at (0, 0); B draws L "00" B "00" and C draws
// L "0000" C at the x of L in the CHR table (mode 3) or the CHL table
// (any other mode): the first entry whose letter is L upper-cased or '*',
// else 0. L keeps its own case in the names. A code shorter than seven
// characters composes nothing.
void DrawCharacter(std::u16string_view code, int mode);

// The missing-picture box: "<label>:画像ファイル <name> がありません。",
// caption "エラー", an OK button, owned by the main window.
void ShowMissingPictureBox(std::u16string_view label, std::u16string_view name);

}  // namespace nesu
