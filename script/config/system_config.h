// The system part of config.xml, read once at start-up: the default hero
// names, where the title menu stands, how many ending pictures there are,
// the title and album music, and the x positions of the character letters
// for the CHR and CHL commands. The values live until the program ends.
#pragma once

#include <string>
#include <vector>

#include "lib/geometry.h"

namespace nesu {

// One entry of a position table: a character letter (upper case) or '*',
// which stands for every letter.
struct CharPosEntry {
    char16_t letter = 0;
    int x = 0;
};

// The top-left corner of the first title button; (0, 0) until read.
extern POINT TitleMenuPosition;
// The ending pictures ed01 .. edN; 0 until read.
extern int EndingPictureCount;
// Played as "bgm/" + name + ".ogg"; empty when config.xml names none.
extern std::u16string TitleMusicName;
extern std::u16string AlbumMusicName;
// The position tables in document order, the order in which they are searched.
extern std::vector<CharPosEntry> ChrPositions;
extern std::vector<CharPosEntry> ChlPositions;

// Reads the system element of config.xml (all but its backlog part): the
// hero names into the live COMMON block, then the values above. A value
// that does not parse keeps what it was; a missing element or attribute
// raises the error exception (see config_file.h).
void LoadSystemConfig();

}  // namespace nesu
