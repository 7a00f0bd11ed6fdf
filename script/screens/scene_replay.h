// The scene replay: the page screen of config.xml's "sceneplay", with the
// page pictures "title/s_p1", "title/s_p2", ... and the thumbnail sheet
// "title/s_thumb1", to the title music (started again whenever a page is
// built). An item is unlocked once the session's scene list holds its flag
// (the SFS command, in any play); clicking it plays the scenario again from
// the page break in front of the label of that name, in the running game
// session, until the scene ends (SED, or the end of the run) or the player
// chooses "再生メニューに戻る(&X)" (the back-to-title item while a scene
// plays); then the page shows again.
//
// While a scene plays, SceneReplayMode is 1, the back-to-title and load
// items are enabled and the first reads "再生メニューに戻る(&X)". Each
// replay starts from an empty page state and leaves nothing of itself to
// the next play: the variables, their snapshot and the backlog are put back
// as they stood before it, the replay flag is cleared and the item gets its
// label back (both items stay enabled).
#pragma once

#include <string_view>

namespace nesu {

// The label of the back-to-title item while a scene plays.
inline constexpr std::u16string_view kReplayMenuLabel = u"再生メニューに戻る(&X)";

// Runs the scene replay until the player leaves it; the title music plays
// on. A load chosen during a scene leaves it by throwing ScriptException
// SCRIPTEX_LOAD. A flag that names no label, or a label without a page
// break in front, raises the script error as the error exception of the
// scenario's file at line 0 (written to the debug output as a runtime
// error), before anything is hidden.
void ScenePlayScreen();

}  // namespace nesu
