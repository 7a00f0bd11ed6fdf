/*
 * Shows the entries of BacklogList as display lines of fixed height and runs a frame loop until
 * the player leaves. The constructor cuts the entries into lines and voice buttons once; from then
 * on first_, the index of the top line, decides what is in view, and scrolling changes first_ and
 * sets redraw_. A turn of the loop waits for a frame, redraws if asked and then reads the input,
 * so what Step changes is drawn on the next turn. Lines and buttons point into the entries
 * themselves, so BacklogList must stay unchanged while the screen is open.
 */
#include "script/backlog/backlog_screen.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dxdraw/dxdraw/screen_surface.h"
#include "dxdraw/dxdraw/sprite.h"
#include "lib/debug.h"
#include "lib/exception.h"
#include "platform/window.h"
#include "script/config/backlog_faces.h"
#include "script/config/config_file.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"
#include "script/frame/script_exception.h"
#include "script/panels/font_change.h"
#include "script/panels/panel_sprites.h"
#include "script/pictures/script_image.h"
#include "script/services/sound_naming.h"
#include "script/state/game_state.h"
#include "script/textscript/message_view.h"
#include "script/textscript/text_cell.h"
#include "sound/sound_manager.h"

namespace nesu {
namespace {

using TextScript::DxMessView2;
using TextScript::TextCell;

constexpr std::u16string_view kSource = u"script/backlog/backlog_screen";
constexpr std::u16string_view kFaceSheet = u"title/backlogface";

constexpr int kLineHeight = 24;
// 25 lines of 24 pixels fill the 600 pixels of kTextHeight exactly.
constexpr int kLinesShown = 25;
constexpr size_t kLineChars = 46;  // a display line holds at most this many characters
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int16_t kBackgroundOpacity = 192;

constexpr int kTextX = 124, kTextWidth = 576, kTextHeight = 600;
constexpr int kFaceLeft = 24, kFaceRight = 72;
constexpr int kFaceRange = 576;  // content pixels below the first line shown where a face may start
constexpr int kBarX = 688, kBarY = 16, kBarWidth = 32, kBarHeight = 568;
constexpr int kThumbX = 692, kThumbWidth = 24, kThumbHeight = 32;
// The track fits between the arrows: 36 is the lower edge of the up arrow, and a thumb at 532 ends
// at 564, where the down arrow begins.
constexpr int kThumbTop = 36, kThumbTrack = 496, kThumbBottom = kThumbTop + kThumbTrack;  // its top: 36..532
constexpr RECT kUpArrow{688, 16, 720, 36};
constexpr RECT kDownArrow{688, 564, 720, 584};

const DxDraw::BLTPARAM kFaceBlt{DxDraw::BLT_ALPHA, 256, 0, nullptr};

// The right and bottom edges lie outside, so areas that touch share no pixel: y = 36 belongs to
// the thumb's track and not to the up arrow.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A display line: up to 46 characters of an entry's text from `start`, to
// a line feed or the text's end; a line without text is blank.
struct DisplayLine {
    const std::u16string* text = nullptr;
    size_t start = 0;
};

// A voiced message's face: its click area in content pixels (y counted
// from the first display line), and its voice.
struct VoiceButton {
    RECT area;
    const std::u16string* voice;
    bool reported = false;  // the missing face has been written to the debug output
};

// A face's frame must lie on the sheet, whatever number config.xml gives.
void RequireFacesOnSheet(const BacklogFaceTable& table, const DxDraw::DxSurface32& sheet) {
    for (const BacklogFace& face : table.faces) {
        // The right edge of the face's frame, in 64 bits so that a huge number cannot overflow:
        // number 3 needs a sheet at least 192 pixels wide. Number -1 would give 0 and pass the
        // width test, hence the separate test for negative numbers.
        const int64_t right = int64_t{kBacklogFaceSize} * (int64_t{face.number} + 1);
        if (face.number < 0 || right > sheet.GetWidth() || sheet.GetRowCount() < kBacklogFaceSize)
            throw MakeException(kSource, __LINE__, kExceptionError,
                                u"%s: the face number %d of <system/backlog/face> lies outside the face sheet '%s'.",
                                kConfigFileName, face.number, kFaceSheet);
    }
}

class Backlog {
public:
    Backlog();
    ~Backlog();
    Backlog(const Backlog&) = delete;
    Backlog& operator=(const Backlog&) = delete;

    // One frame's input; false when the player leaves.
    bool Step();
    void RedrawIfNeeded();

private:
    void Layout();
    void Redraw();
    void PrintLine(const DisplayLine& line);
    void PlaceThumb(int top);
    void ScrollTo(int first);
    void ClickFace(int x, int y);
    // A face shows when its top lies within the first 24 lines in view.
    bool Visible(const VoiceButton& b) const {
        return b.area.top >= kLineHeight * first_ && b.area.top < kLineHeight * first_ + kFaceRange;
    }

    BacklogFaceTable faces_;
    SurfaceRef sheet_;
    FontChangeRelay font_;
    SpriteHolder background_;
    // The same sprite that background_ holds, kept under its own type for the drawing calls; it
    // must not be used after the holder is released.
    DxDraw::DxSurfaceSprite32* background_surface_ = nullptr;
    SpriteHolder view_holder_;
    DxMessView2* view_ = nullptr;
    SpriteHolder bar_;
    SpriteHolder thumb_;
    // The thumb's place on the screen, used to test for a grab; it has to move together with the
    // sprite.
    RECT thumb_area_{};

    std::vector<DisplayLine> lines_;
    std::vector<VoiceButton> voices_;
    int first_ = 0;
    // The largest value of first_. It stays 0 when all lines fit, and ScrollTo then skips its
    // division by it.
    int max_first_ = 0;
    bool redraw_ = true;
    bool dragging_ = false;
    // The distance from the thumb's top to the pointer when it was grabbed, so the thumb does not
    // jump under the pointer when a drag starts.
    int grab_ = 0;
};

Backlog::Backlog() {
    faces_ = ReadBacklogFaces();
    sheet_.reset(LoadScriptImage(ScriptArchive, kFaceSheet, 0, 0));
    // Checked before any sprite is made, so an error in the table leaves nothing on the screen.
    RequireFacesOnSheet(faces_, *sheet_.get());

    auto* background = new DxDraw::DxSurfaceSprite32(platform::kFrameWidth, platform::kFrameHeight);
    background_ = HoldSprite(background);
    background_surface_ = background;
    background->FillXYWH(0, 0, platform::kFrameWidth, platform::kFrameHeight, 0, 255);
    background->m_Blt.flags = 2;
    background->m_Blt.level = kBackgroundOpacity;
    background->Invalidate(DxDraw::DIRTY_CHANGED);
    background->Show();
    if (FrameTargets.screen) FrameTargets.screen->AddChild(background);

    // The lines must exist before they are counted for the scroll range below.
    Layout();

    view_ = new DxMessView2(kTextWidth, kTextHeight);
    view_holder_ = HoldSprite(view_);
    view_->SetPos(kTextX, 0);
    view_->SetFont(kLineHeight, 0, ConfigData.fontName);
    view_->SetFlags(DxDraw::TEXT_ANTIALIAS | DxDraw::TEXT_PROPORTIONAL);
    if (FrameTargets.screen) FrameTargets.screen->AddChild(view_);

    bar_ = SheetSprite(AreaFrame(0, 240, kBarWidth, kBarHeight), DxDraw::BLT_ALPHA, kBarX, kBarY, FrameTargets.screen);
    const int count = static_cast<int>(lines_.size());
    if (count > kLinesShown) {
        max_first_ = count - kLinesShown;
        first_ = max_first_;  // the newest lines in view
        thumb_ = SheetSprite(AreaFrame(32, 240, kThumbWidth, kThumbHeight), DxDraw::BLT_ALPHA, kThumbX, kThumbBottom,
                             FrameTargets.screen);
        thumb_area_ = {kThumbX, kThumbBottom, kThumbX + kThumbWidth, kThumbBottom + kThumbHeight};
    }
}

Backlog::~Backlog() {
    // The views leave the screen with their holders; then the voice stops.
    thumb_.Release();
    bar_.Release();
    view_holder_.Release();
    background_.Release();
    StopStreamChannel(kVoiceChannel);
}

// The entries oldest first: each voiced one gets its face's button beside
// its first line; its text falls into display lines of at most 46
// characters, broken at line feeds; a blank line follows every entry.
void Backlog::Layout() {
    // Without a list lines_ stays empty, and the screen opens with no text.
    if (!BacklogList) return;
    for (const BacklogEntry& entry : *BacklogList) {
        const int line = static_cast<int>(lines_.size());
        if (!entry.voice.empty())
            voices_.push_back({{kFaceLeft, kLineHeight * line, kFaceRight, kLineHeight * line + 2 * kLineHeight},
                               &entry.voice});
        const std::u16string& text = entry.text;
        size_t start = 0, count = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n') {
                lines_.push_back({&text, start});
                start = i + 1;
                count = 0;
                continue;
            }
            // The break waits for the character after the 46th, so a text of exactly 46 characters
            // makes one line and no empty second one. A text of 47 makes two, starting at 0 and
            // 46.
            if (count == kLineChars) {
                lines_.push_back({&text, start});
                start = i;
                count = 0;
            }
            ++count;
        }
        // The rest after the last break. An empty text, or one that ends in a line feed, gives a
        // line without characters here.
        lines_.push_back({&text, start});
        lines_.push_back({});
    }
}

void Backlog::PrintLine(const DisplayLine& line) {
    if (line.text) {
        // Character by character as they stand (no hero names are put in
        // again), in white, without delay.
        TextCell cells[kLineChars + 1];
        size_t n = 0;
        // A display line stores no end, so this loop stops by the same three rules by which Layout
        // breaks lines. If the two differ, text is lost or printed twice.
        for (size_t i = line.start; i < line.text->size() && (*line.text)[i] != u'\n' && n < kLineChars; ++i)
        {
            cells[n].type = TextScript::TEXTCELL_CHAR;
            cells[n++].value = (*line.text)[i];
        }
        view_->PrintCells(0, kWhite, 0, cells, nullptr, 0);
    }
    // Printed for blank lines too, since it is what moves the print position down a line.
    view_->PrintText(0, kWhite, 0, u"\n", nullptr, 0);
}

void Backlog::Redraw() {
    view_->SetTextPos(0, 0);
    view_->Clear(0);
    // The faces are drawn into the background itself, so it is filled anew; otherwise the faces of
    // the previous scroll position would remain.
    background_surface_->FillXYWH(0, 0, platform::kFrameWidth, platform::kFrameHeight, 0, 255);
    const int end = std::min<int>(first_ + kLinesShown, static_cast<int>(lines_.size()));
    for (int i = first_; i < end; ++i) PrintLine(lines_[i]);
    for (VoiceButton& b : voices_) {
        if (!Visible(b)) continue;
        const BacklogFace* face = nullptr;
        // The first entry of the table that fits wins. The voice name has a first letter because
        // Layout makes no button for an empty one.
        for (const BacklogFace& f : faces_.faces)
            if (f.chr == (*b.voice)[0]) {
                face = &f;
                break;
            }
        if (!face) {
            // The voice still plays from its place; only its face is missing.
            if (!b.reported)
                DebugPrintf(u"BackLog: no face in config.xml for the voice '%s'.\n", *b.voice);
            b.reported = true;
            continue;
        }
        const TEXANIM frame = BacklogFaceFrame(face->number);
        background_surface_->BltSprite(b.area.left, b.area.top - kLineHeight * first_, sheet_.get(), &frame, nullptr,
                                       &kFaceBlt);
    }
    background_surface_->Invalidate(DxDraw::DIRTY_CHANGED);
    view_->Invalidate(DxDraw::DIRTY_CHANGED);
    redraw_ = false;
}

void Backlog::RedrawIfNeeded() {
    // Asked before redraw_ is tested, so a changed font is drawn in the same frame.
    if (font_.Follow(view_, kLineHeight)) redraw_ = true;
    if (redraw_) Redraw();
}

void Backlog::PlaceThumb(int top) {
    if (!thumb_) return;
    thumb_->SetPos(kThumbX, top);
    thumb_area_ = {kThumbX, top, kThumbX + kThumbWidth, top + kThumbHeight};
}

void Backlog::ScrollTo(int first) {
    first_ = first;
    redraw_ = true;
    if (max_first_ > 0)
        PlaceThumb(static_cast<int>(static_cast<double>(first_) / max_first_ * kThumbTrack + kThumbTop));
}

void Backlog::ClickFace(int x, int y) {
    for (const VoiceButton& b : voices_) {
        if (!Visible(b)) continue;
        RECT shown = b.area;
        shown.top -= kLineHeight * first_;
        shown.bottom -= kLineHeight * first_;
        if (Inside(shown, x, y)) {
            // Stops the voice first, so the same voice starts again.
            PlayBgmOrVoice(kVoiceChannel, *b.voice, 0);
            return;
        }
    }
    // A press that hits no face silences the voice, and that includes a press on an arrow.
    StopStreamChannel(kVoiceChannel);
}

bool Backlog::Step() {
    const INPUTSTATE& in = InputState;
    // A drag takes the whole frame: keys, wheel and the leave buttons are not looked at until it
    // has ended.
    if (dragging_) {
        const int y = std::clamp(in.mouseY - grab_, kThumbTop, kThumbBottom);
        // The reverse of ScrollTo's formula: a thumb at y = 284 is halfway down the track and
        // gives 37 of 75. The clamp above keeps the result within 0 to max_first_.
        const int first = static_cast<int>(static_cast<double>(y - kThumbTop) / kThumbTrack * max_first_);
        if (first != first_) {
            first_ = first;
            redraw_ = true;
        }
        // The thumb is set to the pointer's place and not through ScrollTo, which would make it
        // snap to the position of a whole line.
        PlaceThumb(y);
        // Tested after the move, so the position at release still counts.
        if (!(in.held & INPUT_LBUTTON)) dragging_ = false;
        return true;
    }
    if (thumb_ && (in.repeat & INPUT_LBUTTON) && Inside(thumb_area_, in.mouseX, in.mouseY)) {
        dragging_ = true;
        grab_ = in.mouseY - thumb_area_.top;
        return true;
    }
    if (in.pushed & INPUT_LBUTTON) ClickFace(in.mouseX, in.mouseY);
    const bool on_arrow_up = (in.repeat & INPUT_LBUTTON) && Inside(kUpArrow, in.mouseX, in.mouseY);
    // Only the sign of the wheel counts, so one frame scrolls by at most one line in each
    // direction.
    if (((in.repeat & INPUT_UP) || on_arrow_up || in.wheel > 0) && first_ > 0) ScrollTo(first_ - 1);
    const bool on_arrow_down = (in.repeat & INPUT_LBUTTON) && Inside(kDownArrow, in.mouseX, in.mouseY);
    if (((in.repeat & INPUT_DOWN) || on_arrow_down || in.wheel < 0) && first_ + kLinesShown < static_cast<int>(lines_.size()))
        ScrollTo(first_ + 1);
    return !(in.pushed & (INPUT_RBUTTON | INPUT_ESCAPE));
}

}  // namespace

void BacklogScreen() {
    int caught = -1;
    {
        // The inner block ends the screen's life before the exception is thrown on, so whatever
        // handles the jump finds the views gone and the voice stopped.
        Backlog screen;
        try {
            do {
                WaitFrame();
                screen.RedrawIfNeeded();
            } while (screen.Step());
        } catch (const ScriptException& e) {
            caught = e.code;
        }
    }
    if (caught != -1) throw ScriptException(caught);
    WaitFrame();
}

}  // namespace nesu
