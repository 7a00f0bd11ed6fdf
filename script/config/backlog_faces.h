// The face table of the backlog screen (config.xml system/backlog): which
// face frame of the sheet "title/backlogface" belongs to the character
// whose voice names start with a letter. The backlog reads it each time it
// opens.
#pragma once

#include <vector>

#include "dxdraw/dxsurface/texanim.h"

namespace nesu {

struct BacklogFace {
    char16_t chr = 0;  // the first letter of the character's voice names, upper case
    int number = 0;    // the face frame
};

struct BacklogFaceTable {
    std::vector<BacklogFace> faces;  // document order
    int frameCount = 0;              // the highest number + 1; 0 without faces
};

// Frame k of the face sheet: the 48 x 48 cell at x = 48 k.
inline constexpr int kBacklogFaceSize = 48;
TEXANIM BacklogFaceFrame(int k);

// Reads system/backlog/face of config.xml. A chr value is read up to its
// first blank and upper-cased; one longer than 9 characters is cut to 9
// (with a debug line). A number that does not parse counts as 0.
BacklogFaceTable ReadBacklogFaces();

}  // namespace nesu
