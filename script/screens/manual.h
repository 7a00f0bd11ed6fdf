// The manual: four pages of instructions ("title/rm_base1" to
// "title/rm_base4", each shown whole) with three 50 x 50 buttons cut from
// "title/rm_parts" and drawn with their transparency: previous page at
// (561, 533), next page at (635, 533) and back at (709, 533). Each button
// answers only in the 48 x 48 square at its corner.
//
// The title opens it, and so does the window menu at any moment, also
// during play, the brand splash or a title fade: it covers whatever is on
// the screen and leaves it as it was. It takes no menu jump of its own: a
// jump thrown while it waits removes it and travels on.
#pragma once

namespace nesu {

// Shows the manual from its first page until the player goes back (the back
// button or the right button). Next on the last page shows the first,
// previous on the first the last. Returns -1. A missing picture raises the
// picture loader's error.
int ShowManual();

}  // namespace nesu
