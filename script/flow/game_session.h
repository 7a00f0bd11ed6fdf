// A game session: one pass from the title (or straight from a load)
// through one script run to its end.
//
// RunGame compiles "iv.txt" and the start file into a ScriptStateGroup_App,
// reads the save database's global rows, shows the title, starts a new
// game or loads a save, runs the script and cleans up, whatever road it
// takes: the global rows are written back (when they were read; a write
// that fails asks the player, in a box with Retry and Cancel, whether to
// try it again), the session's lists are freed and CurrentSession is null
// again. An error exception that ends the title or the run (other than the
// quiet quit) is thrown again after the clean-up; an error of the clean-up
// itself (a closing write given up) is passed on only when nothing went
// wrong before it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "script/play/session_seams.h"

namespace nesu {

// The game's own seams in GameSeams: the title screen, LoadSlot and the
// ending; no node hook. The game loop puts them in before its sessions, and
// tests put them back around theirs.
void ResetSessionSeams();

// One game session from startFile; code is what the previous session
// returned (0 the first time). A missing or unreadable script file throws
// "Script: file not found '<name>'"; a compile error throws the compiler's
// error; both after the clean-up.
int RunGame(std::u16string_view startFile, int code);

// A whole member of the script archive, unpacked, with a NUL byte after it.
class ScriptText {
public:
    ScriptText() = default;
    // Takes over a buffer from std::malloc.
    ScriptText(void* bytes, uint32_t size) : bytes_(static_cast<uint8_t*>(bytes)), size_(size) {}
    const uint8_t* data() const { return bytes_.get(); }
    uint32_t size() const { return size_; }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> bytes_;
    uint32_t size_ = 0;
};

// The member `name` of the script archive. Throws the error exception
// (source "script/scr_gui", line 2977) "Script: file not found '<name>'"
// when it is absent or cannot be read.
ScriptText LoadScriptFile(std::u16string_view name);

// The game loop's shutdown: the live variables, and their saved snapshot.
void ClearScriptVariables();
void ClearSavedVariables();

}  // namespace nesu
