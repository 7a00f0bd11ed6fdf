// The CG album: the page screen of config.xml's "cgalbum", with the page
// pictures "title/cg_p1", "title/cg_p2", ... and the thumbnail sheet
// "title/cg_thumb1", to the album music. An item is unlocked once the
// scenario has shown a picture of its prefix (HasAlbumName of its flag, in
// any play); clicking it shows the picture codes of its text one after
// another, full screen, over and over until the right button.
#pragma once

#include <string_view>

namespace nesu {

// Runs the album until the player leaves it; the album music plays on.
void CgAlbumScreen();

// Composes the picture code (as the GRP command would, missing pictures
// reported as "CG-MODE") on a black 800 x 600 canvas and shows it over the
// whole screen until a click: 1 for the left button (the next picture), 0
// for the right (leave the viewing). A menu jump removes the picture and
// travels on.
int ShowCgModePicture(std::u16string_view code);

}  // namespace nesu
