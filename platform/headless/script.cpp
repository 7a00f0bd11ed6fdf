/*
 * Turns script text into a list of entries, each pairing a moment to wait for with an action, and
 * puts a moment back into words for messages. ReadScriptFile loads the file and hands its text and
 * folder to ParseScript, which cuts it into lines, reads the moment itself and leaves the action
 * to ParseLine; dialog steps go one level further down. One Parser per line carries the unread
 * text through all of them, so the order of the calls is the order of the words. The first error
 * ends the parse, and no partial list is returned.
 */
#include "platform/headless/script.h"

#include <cerrno>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/text.h"

namespace nesu::platform {

namespace {

// Splits off the next blank-separated word of `rest`.
std::string_view NextWord(std::string_view& rest) {
    // Blanks before the word are skipped, so any run of spaces and tabs separates words. An empty
    // result means nothing but blanks was left.
    size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    size_t end = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, end);
    // The blank that ended the word stays in `rest`; RestText counts on finding it there.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    return word;
}

// The rest of the line after one blank (the text arguments).
std::u16string RestText(std::string_view rest) {
    // Only the separator goes, so further blanks belong to the text: "char  a" with two spaces
    // types a space and then an a.
    if (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    return Utf8ToUtf16(rest);
}

// Reads a whole word as a number and leaves `out` alone on failure. "-0x1F" loses its sign, then
// its prefix, and 31 read in base 16 becomes -31.
bool ParseNumber(std::string_view word, long long& out) {
    if (word.empty()) return false;
    bool negative = false;
    if (word.front() == '-' || word.front() == '+') {
        negative = word.front() == '-';
        word.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short to count as a prefix, so it is read in base 10 and fails below at
    // the x.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    }
    // One sign at most: from_chars would take another one after it.
    if (word.empty() || word.front() == '-' || word.front() == '+') return false;
    long long v = 0;
    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v, base);
    // Both checks are needed: `ec` catches overflow and words without digits, while the end
    // pointer catches trailing characters as in "12abc".
    if (ec != std::errc() || p != word.data() + word.size()) return false;
    // `v` holds no sign here, so it is zero or more and negating it cannot overflow.
    out = negative ? -v : v;
    return true;
}

// The unread part of one line and the message for what went wrong in it. The readers consume words
// from the front and return false with `error` set, so calls joined by && stop at the first bad
// argument and keep its message.
struct Parser {
    std::string_view rest;
    std::string error;

    // Takes the next word as a number from `lo` to `hi`, both included. The limits must fit an
    // int, because the value is narrowed after the check.
    bool Int(const char* what, int& out, long long lo, long long hi) {
        std::string_view w = NextWord(rest);
        long long v = 0;
        if (!ParseNumber(w, v) || v < lo || v > hi) {
            error = std::string("expected ") + what + (w.empty() ? "" : ", got '" + std::string(w) + "'");
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }
    // Gives the button numbers that InputDevices::Button takes.
    bool Button(int& out) {
        std::string_view w = NextWord(rest);
        if (w == "left") out = 0;
        else if (w == "right") out = 1;
        else if (w == "middle") out = 2;
        else {
            error = "expected left, right or middle";
            return false;
        }
        return true;
    }
    // Closes each action with a fixed number of arguments, so a surplus word is an error and is
    // not silently dropped.
    bool End() {
        if (!NextWord(rest).empty()) {
            error = "unexpected words at the end of the line";
            return false;
        }
        return true;
    }
};

// Reads the step after the word "dialog". On failure `step` may be partly filled; ParseScript then
// discards the whole entry.
bool ParseDialogStep(Parser& p, DialogStep& step) {
    std::string_view kind = NextWord(p.rest);
    constexpr int kMaxId = 65535;
    if (kind == "click" || kind == "focus" || kind == "show") {
        step.kind = kind == "click"   ? DialogStepKind::kClick
                    : kind == "focus" ? DialogStepKind::kFocus
                                      : DialogStepKind::kShow;
        return p.Int("a control id", step.id, -1, kMaxId) && p.End();
    }
    if (kind == "enter" || kind == "escape" || kind == "close") {
        step.kind = kind == "enter" ? DialogStepKind::kEnter
                    : kind == "escape" ? DialogStepKind::kEscape
                                       : DialogStepKind::kClose;
        return p.End();
    }
    if (kind == "type") {
        step.kind = DialogStepKind::kType;
        if (!p.Int("a control id", step.id, -1, kMaxId)) return false;
        // The text runs to the end of the line, so End is not called. It may be empty: "type 5" is
        // accepted and carries no characters, whereas "char" insists on some.
        step.text = RestText(p.rest);
        return true;
    }
    if (kind == "select" || kind == "double-click") {
        step.kind = kind == "select" ? DialogStepKind::kSelect : DialogStepKind::kDoubleClick;
        return p.Int("a control id", step.id, -1, kMaxId) && p.Int("a line index", step.value, -1, 1 << 30) && p.End();
    }
    if (kind == "track") {
        step.kind = DialogStepKind::kTrack;
        if (!p.Int("a control id", step.id, -1, kMaxId)) return false;
        std::string_view move = NextWord(p.rest);
        static constexpr struct {
            std::string_view name;
            TrackMove move;
        } kMoves[] = {{"line-back", TrackMove::kLineBack},     {"line-forward", TrackMove::kLineForward},
                      {"page-back", TrackMove::kPageBack},     {"page-forward", TrackMove::kPageForward},
                      {"start", TrackMove::kStart},            {"end", TrackMove::kEnd},
                      {"thumb", TrackMove::kThumb}};
        for (const auto& m : kMoves) {
            if (m.name == move) {
                step.move = m.move;
                // Only "thumb" takes a position. For the other moves `value` stays 0 and a number
                // after them fails in End.
                if (m.move == TrackMove::kThumb && !p.Int("a position", step.value, -(1 << 30), 1 << 30)) return false;
                return p.End();
            }
        }
        p.error = "expected a trackbar move (line-back, line-forward, page-back, page-forward, start, end, thumb)";
        return false;
    }
    p.error = "unknown dialog step '" + std::string(kind) + "'";
    return false;
}

// Reads the action and its arguments from what is left after the moment. `e` already holds the
// wait and line number, and only the fields its action uses are set here.
bool ParseLine(Parser& p, ScriptEntry& e, std::string_view base_folder) {
    std::string_view action = NextWord(p.rest);
    struct Simple {
        std::string_view name;
        ScriptAction action;
    };
    // The actions without arguments.
    static constexpr Simple kSimple[] = {
        {"leave", ScriptAction::kLeave},           {"close", ScriptAction::kClose},
        {"deactivate", ScriptAction::kDeactivate}, {"activate", ScriptAction::kActivate},
        {"quit", ScriptAction::kQuit},
    };
    for (const Simple& s : kSimple) {
        if (action == s.name) {
            e.action = s.action;
            return p.End();
        }
    }
    if (action == "key-down" || action == "key-up") {
        e.action = action == "key-down" ? ScriptAction::kKeyDown : ScriptAction::kKeyUp;
        return p.Int("a scan code (1 to 255)", e.a, 1, 255) && p.End();
    }
    if (action == "move") {
        e.action = ScriptAction::kMove;
        return p.Int("x", e.a, -100000, 100000) && p.Int("y", e.b, -100000, 100000) && p.End();
    }
    if (action == "button-down" || action == "button-up") {
        e.action = action == "button-down" ? ScriptAction::kButtonDown : ScriptAction::kButtonUp;
        return p.Button(e.a) && p.End();
    }
    if (action == "wheel") {
        e.action = ScriptAction::kWheel;
        return p.Int("wheel steps", e.a, -10000, 10000) && p.End();
    }
    if (action == "char") {
        e.action = ScriptAction::kChar;
        e.text = RestText(p.rest);
        if (e.text.empty()) {
            p.error = "expected the characters to type";
            return false;
        }
        return true;
    }
    if (action == "command") {
        e.action = ScriptAction::kCommand;
        return p.Int("a command id", e.a, 0, 65535) && p.End();
    }
    if (action == "answer") {
        e.action = ScriptAction::kAnswer;
        std::string_view w = NextWord(p.rest);
        if (!ParseAnswer(w, e.answer)) {
            p.error = "expected ok, cancel, yes, no, abort, retry or ignore";
            return false;
        }
        return p.End();
    }
    if (action == "dialog") {
        e.action = ScriptAction::kDialog;
        return ParseDialogStep(p, e.step);
    }
    if (action == "mark") {
        e.action = ScriptAction::kMark;
        // A mark's name is a single word; a second one is refused by End.
        e.mark = std::string(NextWord(p.rest));
        if (e.mark.empty()) {
            p.error = "expected the name of the mark";
            return false;
        }
        return p.End();
    }
    if (action == "screenshot") {
        e.action = ScriptAction::kScreenshot;
        // The file name is the rest of the line with the outer blanks trimmed, so it may contain
        // blanks itself, as in "screenshot page 1.png".
        std::string_view rest = p.rest;
        size_t start = rest.find_first_not_of(" \t");
        size_t end = rest.find_last_not_of(" \t");
        if (start == std::string_view::npos) {
            p.error = "expected a file name";
            return false;
        }
        e.path = std::string(rest.substr(start, end - start + 1));
        // An absolute name is kept. Otherwise the folder is put in front, with a slash added only
        // if it lacks one: "runs" and "runs/" both turn "a.png" into "runs/a.png".
        if (e.path.front() != '/' && !base_folder.empty()) {
            std::string folder(base_folder);
            if (folder.back() != '/') folder += '/';
            e.path = folder + e.path;
        }
        return true;
    }
    // The action is empty when a line holds only its moment, such as "12".
    p.error = action.empty() ? "expected an action" : "unknown action '" + std::string(action) + "'";
    return false;
}

}  // namespace

// Entries own copies of their strings, so `text` need not outlive the call. Text without any
// entries is a success with an empty list.
ScriptParseResult ParseScript(std::string_view text, std::string_view base_folder) {
    ScriptParseResult result;
    // A UTF-8 byte order mark would otherwise stick to the first word and spoil its moment.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int line_number = 0;
    uint64_t last_frame = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Counted before blank and comment lines are skipped, so messages give the line's position
        // in the file.
        ++line_number;
        // With CRLF line ends the '\r' would become part of the last word, and "left\r" would not
        // match a button.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Parser p{line, {}};
        std::string_view first = NextWord(p.rest);
        if (first.empty() || first.front() == '#') continue;

        ScriptEntry e;
        e.line = line_number;
        // Clearing the entries keeps a caller from running the lines before the bad one; `ok` is
        // still false.
        auto fail = [&](const std::string& message) {
            result.error = "line " + std::to_string(line_number) + ": " + message;
            result.entries.clear();
            return result;
        };
        long long frame = 0;
        // The moment is settled first, so "dialog dialog enter" waits for a dialog and then gives
        // it a step.
        if (first == "box") {
            e.wait = ScriptWait::kMessageBox;
        } else if (first == "dialog") {
            e.wait = ScriptWait::kDialog;
        } else if (first == "pixel") {
            e.wait = ScriptWait::kPixel;
            int color = 0;
            if (!p.Int("x", e.pixelX, 0, 65535) || !p.Int("y", e.pixelY, 0, 65535) ||
                !p.Int("a colour (0x000000 to 0xFFFFFF)", color, 0, 0xFFFFFF))
                return fail(p.error);
            e.pixelColor = static_cast<uint32_t>(color);
        } else if (first.front() == '+') {
            std::string_view count = first.substr(1);
            // The digit test stops ParseNumber from taking a second sign: "+-3" is refused, while
            // "+0x10" means 16 frames.
            if (count.empty() || count.front() < '0' || count.front() > '9' || !ParseNumber(count, frame))
                return fail("expected a count of frames after '+', got '" + std::string(first) + "'");
            e.wait = ScriptWait::kFramesAfter;
            e.frame = static_cast<uint64_t>(frame);
        } else {
            if (!ParseNumber(first, frame) || frame < 0)
                return fail("expected a frame number, +frames, box, dialog or pixel, got '" + std::string(first) + "'");
            // Only absolute frame numbers are compared. After lines at 10 and +5, a line at 12
            // passes because `last_frame` is still 10; an equal number passes too.
            if (static_cast<uint64_t>(frame) < last_frame) return fail("frame numbers must not go down");
            e.frame = last_frame = static_cast<uint64_t>(frame);
        }
        if (!ParseLine(p, e, base_folder)) return fail(p.error);
        result.entries.push_back(std::move(e));
    }
    result.ok = true;
    return result;
}

ScriptParseResult ReadScriptFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScriptParseResult r;
        r.error = path + ": cannot be read";
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    size_t slash = path.rfind('/');
    // The slash is kept, so "/a.txt" gives the folder "/". A bare file name gives an empty folder,
    // which leaves screenshot names as written.
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    ScriptParseResult r = ParseScript(ss.str(), folder);
    if (!r.ok) r.error = path + ": " + r.error;
    return r;
}

std::string DescribeWait(const ScriptEntry& entry) {
    switch (entry.wait) {
        case ScriptWait::kFrame: return "frame " + std::to_string(entry.frame);
        case ScriptWait::kFramesAfter:
            return std::to_string(entry.frame) + (entry.frame == 1 ? " frame" : " frames") + " after the line before";
        case ScriptWait::kMessageBox: return "a message box";
        case ScriptWait::kDialog: return "a dialog";
        case ScriptWait::kPixel: {
            // Six digits are padded with zeros, so 0xFF reads 0x0000FF. Even a full 32-bit value
            // needs only 11 characters with its terminator.
            char color[16];
            std::snprintf(color, sizeof color, "0x%06X", static_cast<unsigned>(entry.pixelColor));
            return std::string("the colour ") + color + " at " + std::to_string(entry.pixelX) + ", " +
                   std::to_string(entry.pixelY);
        }
    }
    return "?";
}

}  // namespace nesu::platform
