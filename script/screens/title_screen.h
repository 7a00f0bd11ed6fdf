// The title screen that opens every game session, and its two submenus.
//
// Everything is cut from the title sheet "title/title" (at least 760 x
// 1176): the background is its (0, 0)-(800, 600); the buttons are 248 x 40
// frames in columns 0 (the title), 256 (the settings menu) and 512 (the
// extras menu), row r of a column having its normal frame at y 608 + 48 r
// and its hover frame at y 896 + 48 r. Slot r of a menu stands at the
// title menu position of config.xml moved down by 48 r, and a button of row
// r stands in slot r.
//
// The title rises out of black and sinks back into it (16 frames each way,
// no menu jump taken meanwhile); between the two its menu loop takes every
// menu jump, also one made in a submenu or a screen opened from it.
#pragma once

namespace nesu {

namespace DxDraw {
class DxSprite;
class DxSurface32;
}  // namespace DxDraw

// What TitleScreen returns besides a load (slot index + kTitleLoadBase).
inline constexpr int kTitleAgain = -1;
inline constexpr int kTitleLeave = 0;
inline constexpr int kTitleNewGame = 1;
inline constexpr int kTitleLoadBase = 2;

// The title with its music: manual, new game (asking whether to skip the
// prologue once it has been seen: PrologueSkip), load (the save/load
// dialog in load mode), the settings menu, the extras menu, leave. -1 show
// the title again, 0 leave the game, 1 a new game, k + 2 load slot index k.
// A menu jump during the menu ends it: back to the title gives -1, a load
// LoadSlotIndex + 2, anything else -1. A missing sheet raises the picture
// loader's error.
int TitleScreen();

// The settings menu over the title: system settings, sound settings, the
// hero names, back (also the right button).
void TitleConfigMenu(DxDraw::DxSurface32* sheet);

// The extras menu over the title: the CG album (after which the title music
// starts again), the scene replay, back (also the right button). The title
// background is hidden while either screen is open. Returns -1.
int ExtrasMenu(DxDraw::DxSurface32* sheet, DxDraw::DxSprite* background);

}  // namespace nesu
