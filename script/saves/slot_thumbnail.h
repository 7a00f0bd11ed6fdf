// The thumbnail of a save slot: 140 x 105 pixels of a 32-bit drawing
// surface, kept in the slot's header as the surface stores them.
#pragma once

#include "script/records/save_records.h"

namespace nesu {

// Fills the header's thumbnail fields from the picture the player sees:
// when the base page-state record holds a GRP picture and the script
// archive has a "thumb/" TIFF or PNG named by the code's first three
// characters, that picture; otherwise the picture ScreenSprite shows. The
// picture is stretched (area average) to 140 x 105. Without either picture
// (no script run) the fields stay zero. A thumb picture that does not
// decode throws the picture loader's error.
void MakeSlotThumbnail(SAVEDATA2& header);

}  // namespace nesu
