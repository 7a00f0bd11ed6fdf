// The backlog screen: the last 60 messages of the session laid over the
// game picture, scrolled by the cursor keys, the wheel, the two arrows and
// the draggable thumb, with the speaker's face beside each voiced message;
// a click on a face speaks its voice again. The right button or Escape
// leaves it.
#pragma once

namespace nesu {

// Runs the screen until the player leaves it. It reads BacklogList once as
// it opens, the face table of config.xml and the face sheet
// "title/backlogface" (a missing sheet raises the picture loader's error; a
// face number whose frame lies outside the sheet is a config.xml error).
// Leaving, by any road, it removes its views, releases the sheet and
// stops the voice channel; a font change made meanwhile is handed on to
// the message window. A ScriptException (a menu jump) is thrown on after
// that; otherwise one frame runs before it returns.
void BacklogScreen();

}  // namespace nesu
