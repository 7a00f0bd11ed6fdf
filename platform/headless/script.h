// The headless script: what happens to a headless run, frame by frame.
//
// A script is a UTF-8 text file (NESU_SCRIPT names it). Each line holds a
// frame number and an action with its arguments, separated by blanks;
// blank lines and lines starting with '#' are ignored. Frame numbers count
// the frame pacer's ticks: frame 0 is the start, frame n begins when the
// program has paced n frames. Lines run in file order, so their frame
// numbers must never decrease. Numbers are decimal, or hexadecimal with
// "0x".
//
//   <frame> key-down <scan>        a key goes down (scan code, e.g. 0x1C)
//   <frame> key-up <scan>          and up again; pressing and releasing
//                                  in the same frame is never seen
//   <frame> move <x> <y>           the pointer moves to frame position x, y
//                                  (over the frame when inside 800 x 600)
//   <frame> button-down <button>   left, right or middle
//   <frame> button-up <button>
//   <frame> leave                  the pointer leaves the window
//   <frame> wheel <steps>          wheel steps, forward positive
//   <frame> char <text>            typed characters (the rest of the line)
//   <frame> command <id>           a menu command
//   <frame> close                  the user asks to close the window
//   <frame> deactivate             the application goes to the background
//   <frame> activate               and comes back
//   <frame> answer <button>        the answer for a message box: ok,
//                                  cancel, yes, no, abort, retry, ignore
//   <frame> dialog <step...>       one step of whatever dialog is open:
//       click <id>                 clicks a button, radio button, check box
//       enter | escape | close     Enter, Escape, the close box
//       type <id> <text>           types the text into an edit (replacing
//                                  what it held; the rest of the line)
//       select <id> <index>        chooses a line of a combo or list box
//       double-click <id> <index>  double-clicks a line of a list box
//       track <id> <move> [<pos>]  moves a trackbar: line-back,
//                                  line-forward, page-back, page-forward,
//                                  start, end, or thumb <pos>
//       focus <id>                 moves the keyboard focus to a control
//   <frame> screenshot <file>      writes the window as a PNG file (a
//                                  relative name is taken from the script's
//                                  folder)
//   <frame> quit                   the program ends at once
//
// Answers and dialog steps wait from their frame on until a message box or
// a dialog takes them, in order. A message box without a waiting answer
// takes its default button; a dialog without a waiting step is closed as
// with the close box. While the application is in the background, waiting
// for an event runs the following frames at once until a scripted event
// arrives; when the script has nothing more to give, the program is told to
// quit, so a scripted run never hangs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"

namespace nesu::platform {

enum class ScriptAction : uint8_t {
    kKeyDown, kKeyUp, kMove, kButtonDown, kButtonUp, kLeave, kWheel, kChar, kCommand, kClose,
    kDeactivate, kActivate, kAnswer, kDialog, kScreenshot, kQuit,
};

enum class DialogStepKind : uint8_t { kClick, kEnter, kEscape, kClose, kType, kSelect, kDoubleClick, kTrack, kFocus };

struct DialogStep {
    DialogStepKind kind = DialogStepKind::kClose;
    int id = 0;
    int value = 0;  // the index of select and double-click, the thumb position
    TrackMove move = TrackMove::kThumb;
    std::u16string text;
};

struct ScriptEntry {
    uint64_t frame = 0;
    int line = 0;  // in the file, for messages
    ScriptAction action = ScriptAction::kQuit;
    int a = 0;  // scan code, button, x, wheel steps, command id
    int b = 0;  // y
    std::u16string text;  // typed characters
    std::string path;     // screenshot file
    Answer answer = Answer::kOk;
    DialogStep step;
};

struct ScriptParseResult {
    bool ok = false;
    std::vector<ScriptEntry> entries;
    std::string error;  // "line N: ..." when not ok
};

// Reads a script's text. Relative screenshot names are joined to
// `base_folder` (empty: kept as they are).
ScriptParseResult ParseScript(std::string_view text, std::string_view base_folder);
// Reads a script file; the error names the file.
ScriptParseResult ReadScriptFile(const std::string& path);

}  // namespace nesu::platform
