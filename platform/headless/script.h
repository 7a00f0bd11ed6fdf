// The headless script: what happens to a headless run, frame by frame.
//
// A script is a UTF-8 text file (NESU_SCRIPT names it). Each line holds a
// moment and an action with its arguments, separated by blanks; blank
// lines and lines starting with '#' are ignored. Lines run in file order,
// each once its moment has come and every line before it has run. Numbers
// are decimal, or hexadecimal with "0x". The moment is one of:
//
//   <frame>     a frame number: frame 0 is the start, frame n begins when
//               the program has paced n frames (or at once when the line
//               before it ran later); frame numbers must never decrease
//   +<n>        n frames after the line before it ran (+0: together with it)
//   box         when a message box opens: the line, and the lines after it
//               that are due then, run while the box is open, before it
//               takes its answer (so "box answer yes" answers that box)
//   dialog      when a dialog has opened since the line before it ran: the
//               line runs once the dialog is set up, before its first step
//   pixel <x> <y> <colour>
//               when the window's point x, y turns to the colour (0xRRGGBB):
//               it has shown another colour in a frame since the line before
//               it ran, and a presented frame now shows this one (so a wait
//               for the page cursor after a click waits for the next page's
//               cursor, not the one still on screen)
//
// The actions:
//
//   key-down <scan>                a key goes down (scan code, e.g. 0x1C)
//   key-up <scan>                  and up again; a key-down and key-up
//                                  in the same frame (and a button-down
//                                  and button-up) are a tap: the program
//                                  sees the input pressed at that frame
//                                  and released at the next
//   move <x> <y>                   the pointer moves to frame position x, y
//                                  (over the frame when inside 800 x 600)
//   button-down <button>           left, right or middle
//   button-up <button>
//   leave                          the pointer leaves the window
//   wheel <steps>                  wheel steps, forward positive
//   char <text>                    typed characters (the rest of the line)
//   command <id>                   a menu command (ignored, with a line on
//                                  standard error, when the menu has that
//                                  item and it is greyed)
//   close                          the user asks to close the window
//   deactivate                     the application goes to the background
//   activate                       and comes back
//   answer <button>                the answer for a message box: ok,
//                                  cancel, yes, no, abort, retry, ignore
//   dialog <step...>               one step of whatever dialog is open:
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
//       show <id>                  prints what the control shows on
//                                  standard error, one line for its text
//                                  and one for each line of a list:
//                                  headless: dialog "TITLE": control ID: "TEXT"
//                                  headless: dialog "TITLE": control ID line N: "TEXT"
//                                  each followed by what applies of
//                                  " checked", " selected", " disabled",
//                                  " at POSITION" (trackbars); changes
//                                  nothing
//   screenshot <file>              writes the window as a PNG file (a
//                                  relative name is taken from the script's
//                                  folder)
//   mark <name>                    records that the run got here (the
//                                  platform keeps the marks, tells a hook
//                                  and prints them on standard error)
//   quit                           the program ends at once
//
// Answers and dialog steps wait from their moment on until a message box or
// a dialog takes them, in order. A message box without a waiting answer
// takes its default button; a dialog without a waiting step is closed as
// with the close box. While the application is in the background, waiting
// for an event runs the following frames at once until a scripted event
// arrives. When the script has nothing more to give, the program is told to
// quit (see HeadlessPlatform for the grace and the frame limit), so a
// scripted run never hangs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"

namespace nesu::platform {

enum class ScriptAction : uint8_t {
    kKeyDown, kKeyUp, kMove, kButtonDown, kButtonUp, kLeave, kWheel, kChar, kCommand, kClose,
    kDeactivate, kActivate, kAnswer, kDialog, kScreenshot, kMark, kQuit,
};

// What a line waits for (see the file comment).
enum class ScriptWait : uint8_t { kFrame, kFramesAfter, kMessageBox, kDialog, kPixel };

enum class DialogStepKind : uint8_t { kClick, kEnter, kEscape, kClose, kType, kSelect, kDoubleClick, kTrack, kFocus, kShow };

struct DialogStep {
    DialogStepKind kind = DialogStepKind::kClose;
    int id = 0;
    int value = 0;  // the index of select and double-click, the thumb position
    TrackMove move = TrackMove::kThumb;
    std::u16string text;
};

struct ScriptEntry {
    ScriptWait wait = ScriptWait::kFrame;
    uint64_t frame = 0;  // the frame number (kFrame) or the count (kFramesAfter)
    int line = 0;  // in the file, for messages
    int pixelX = 0, pixelY = 0;  // kPixel: the point
    uint32_t pixelColor = 0;     // kPixel: the colour waited for, 0xRRGGBB
    ScriptAction action = ScriptAction::kQuit;
    int a = 0;  // scan code, button, x, wheel steps, command id
    int b = 0;  // y
    std::u16string text;  // typed characters
    std::string path;     // screenshot file
    std::string mark;     // the name of a mark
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

// How a line's moment reads in messages: "frame 12", "12 frames after the
// line before", "a message box", "a dialog", "the colour 0xFFF4D8 at 760, 570".
std::string DescribeWait(const ScriptEntry& entry);

}  // namespace nesu::platform
