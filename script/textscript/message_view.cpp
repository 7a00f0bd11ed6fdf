/*
 * Prints message text onto a surface that is itself a sprite, and runs the wait for the player.
 * PrintText expands a string into cells, PrintCells sets up and opens the text record, and
 * PutCells feeds each cell to PutCell, which changes a setting or passes a character on to
 * PutCodePoint for drawing and delay. The click wait is a small state machine run as an ACT, with
 * its record in a map keyed by the act. WaitClick drives it to its end, while StartClickWait
 * leaves that to the caller.
 */
#include "script/textscript/message_view.h"

#include <memory>
#include <unordered_map>

#include "lib/debug.h"
#include "lib/text.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"
#include "script/frame/input_wait.h"
#include "sound/sound_manager.h"

namespace nesu::TextScript {
namespace {

constexpr uint32_t kClickWaitEnd = INPUT_LBUTTON | INPUT_ENTER | INPUT_ESCAPE;
constexpr uint32_t kCursorFrameMs = 100;
constexpr int kCursorFrames = 4;

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// 0x00RRGGBB to 0x00BBGGRR.
DxDraw::COLORREF ToColorRef(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// The cursor frames: four 16 x 16 frames of the sheet's row at y 16, kind 0
// from x 0, kind 1 from x 64.
TEXANIM CursorFrame(int kind, int index) {
    TEXANIM f;
    f.width = 16;
    f.height = 16;
    // Kind 1, index 2 gives 64 + 32 = 96, so the frame covers x 96 to 112.
    f.left = kind * 64 + index * 16;
    f.top = 16;
    f.right = f.left + 16;
    f.bottom = 32;
    return f;
}

struct ClickWait {
    int frameIndex = 0;
    DxDraw::DxSprite* cursor = nullptr;
    int kind = 0;  // the frame table
    // Sampled once at the start: a channel that is silent then neither ends the wait nor gets
    // stopped by it.
    int voiceWasPlaying = 0;
    int voiceChannel = -1;
    // Time of the last cursor frame in state 0, then reused as the start of the auto delay in
    // state 1.
    uint32_t lastTime = 0;
    int autoDelay = 0;
    uint32_t result = 0;
};

// The record of each running click wait.
std::unordered_map<ACT*, std::unique_ptr<ClickWait>>& ClickWaits() {
    static std::unordered_map<ACT*, std::unique_ptr<ClickWait>> waits;
    return waits;
}

// Ends a text record however the print leaves.
class TextScope {
public:
    TextScope(DxDraw::TextContext& t, DxDraw::DxSurface* target) : t_(t), begun_(t.Begin(target)) {}
    ~TextScope() {
        // End must pair with a Begin that succeeded, also when a callback throws out of the print.
        if (begun_) t_.End();
    }
    TextScope(const TextScope&) = delete;
    TextScope& operator=(const TextScope&) = delete;
    bool begun() const { return begun_; }

private:
    DxDraw::TextContext& t_;
    bool begun_;
};

// Frees an act however the wait leaves.
class ActScope {
public:
    explicit ActScope(ACT* act) : act_(act) {}
    ~ActScope() { FreeACT(act_); }
    ActScope(const ActScope&) = delete;
    ActScope& operator=(const ActScope&) = delete;

private:
    ACT* act_;
};

}  // namespace

// ---- DxMessBase ----

void DxMessBase::PrintText(int ignored, uint32_t color, int delayMs, const char16_t* text, MessCallback cb, int param) {
    // The cells are freed on return, so PrintCells must not keep the pointer.
    auto cells = std::make_unique<TextCell[]>(kTextCellCapacity);
    ExpandText(ignored, cells.get(), kTextCellCapacity, text);
    PrintCells(ignored, color, delayMs, cells.get(), cb, param);
}

// ---- DxMessView2 ----

DxMessView2::DxMessView2(int width, int height) : DxSurfaceSprite32(width, height) {
    DxSurfaceSprite32::SetPos(0, 0);
    m_Text.box = {0, 0, width, height};
    m_Text.flags = DxDraw::TEXT_BOLD | DxDraw::TEXT_SHADOW;
    // Blending by alpha lets the pixels that Clear leaves transparent show what lies behind the
    // view.
    m_Blt.flags = DxDraw::BLT_ALPHA;
    autoDelay = 0;
    m_PendingHigh = 0;
}

DxMessView2::~DxMessView2() {
    if (m_Text.font) m_Text.font->Release();
    m_Text.font = nullptr;
}

void DxMessView2::Clear(uint32_t color) {
    Fill(nullptr, color, 0);
    // Half a pair cannot be completed across a cleared page.
    m_PendingHigh = 0;
}

void DxMessView2::SetTextPos(int x, int y) {
    m_Text.cursorX = x;
    m_Text.cursorY = y;
}

POINT DxMessView2::GetTextPos() { return {m_Text.cursorX, m_Text.cursorY}; }

SIZE DxMessView2::GetCharPitch() {
    // Without a font the pitch is just the extra advances. After SetFont with height 24 and
    // lineSpacing 6 it is 24 by 30.
    const int h = m_Text.font ? m_Text.font->GetHeight() : 0;
    return {h + m_Text.extraX, h + m_Text.extraY};
}

void DxMessView2::SetFont(int height, int lineSpacing, const char16_t* face) {
    if (height < 1) {
        DebugPrintf(u"DxMessView2::SetFont: height %d refused.\n", height);
        return;
    }
    // A callback can reach this in the middle of a print, when the text record is still using the
    // old font.
    if (m_Text.GetBeginCount() != 0) {
        DebugPrintf(u"DxMessView2::SetFont: the view is printing.\n");
        return;
    }
    // The new font is created in full before the old one is released, so a throw from Create
    // leaves the view with its old font and spacing.
    auto* font = new DxDraw::DxFont();
    try {
        font->Create(face ? std::u16string_view(face) : std::u16string_view(u"ＭＳ ゴシック"), height);
    } catch (...) {
        font->Release();
        throw;
    }
    if (m_Text.font) m_Text.font->Release();
    m_Text.extraX = 0;
    m_Text.extraY = lineSpacing;
    m_Text.font = font;
}

void DxMessView2::Hide() { DxSurfaceSprite32::Hide(); }
void DxMessView2::Show() { DxSurfaceSprite32::Show(); }

void DxMessView2::PrintCells(int ignored, uint32_t color, int delayMs, TextCell* cells, MessCallback cb, int param) {
    m_Text.layoutWords[0] = 0;
    m_Text.layoutWords[1] = 0;
    // The record's own callback stays off, since PutCodePoint makes the callback and the delay
    // itself.
    m_Text.callback = nullptr;
    m_Text.textColor = ToColorRef(color);
    charDelay = delayMs;
    callback = cb;
    callbackParam = param;
    // Each print starts with the delay switched on, whatever an earlier DELAYON cell left. The
    // bold, shadow and outline flags are not reset here.
    charDelayOn = 1;
    TextScope begun(m_Text, this);
    if (!begun.begun()) return;
    PutCells(ignored, cells);
}

void DxMessView2::PutCells(int /*ignored*/, TextCell* cells) {
    if (!cells) return;
    // The end cell is the sole stop, so an array without one would be read past its end.
    for (TextCell* c = cells; c->type != TEXTCELL_END; ++c) PutCell(*c);
}

void DxMessView2::PutCell(const TextCell& cell) {
    const auto on = [&](uint32_t flag) {
        if (cell.value)
            m_Text.flags |= flag;
        else
            m_Text.flags &= ~flag;
    };
    switch (cell.type) {
        case TEXTCELL_CHAR: {
            const auto u = static_cast<uint32_t>(cell.value & 0xFFFF);
            // The held half is a member, so a surrogate pair may be split between two cells or
            // even two prints.
            if (m_PendingHigh) {
                const uint32_t high = m_PendingHigh;
                m_PendingHigh = 0;
                if (IsLowSurrogate(u)) {
                    // 0xD7C0 is 0xD800 less 0x40, which adds the 0x10000 offset in the same step.
                    // For D83D DE00: 0x7D << 10 is 0x1F400, and or-ing in 0x200 gives U+1F600.
                    PutCodePoint(((high - 0xD7C0) << 10) | (u - 0xDC00));
                    return;
                }
                // Half a pair: a replacement character, then the unit as
                // it is.
                PutCodePoint(kReplacementChar);
            }
            // The unit after a broken pair also comes through here, so a second high half is held
            // and may begin a new pair.
            if (IsHighSurrogate(u)) {
                m_PendingHigh = static_cast<char16_t>(u);
                return;
            }
            PutCodePoint(u);
            return;
        }
        case TEXTCELL_DELAY: charDelay = static_cast<int>(cell.value); return;
        // The cell's colour is stored as it is, without the byte swap that PrintCells applies to
        // its own colour.
        case TEXTCELL_COLOR: m_Text.textColor = static_cast<DxDraw::COLORREF>(cell.value); return;
        case TEXTCELL_BOLD: on(DxDraw::TEXT_BOLD); return;
        case TEXTCELL_DELAYON: charDelayOn = cell.value != 0; return;
        case TEXTCELL_SHADOW: on(DxDraw::TEXT_SHADOW); return;
        case TEXTCELL_OUTLINE: on(DxDraw::TEXT_OUTLINE); return;
        default: return;
    }
}

void DxMessView2::PutCodePoint(uint32_t c) {
    PutChar(&m_Text, c);
    // With no delay in force the callback is skipped as well. Otherwise it runs after the
    // character is drawn, so a throw from it leaves that character on the surface.
    if (charDelay == 0 || charDelayOn == 0) return;
    if (callback) callback(callbackParam);
    // Holding Ctrl drops the wait but not the callback.
    if ((InputState.held & INPUT_CTRL) == 0)
        WaitInputTimeout(static_cast<uint32_t>(charDelay), WAITINPUT_CLICK | WAITINPUT_SKIP);
}

ACT* DxMessView2::StartClickWait(int cursorKind, int voiceChannel) {
    auto wait = std::make_unique<ClickWait>();
    wait->kind = cursorKind == 1 ? 1 : 0;
    const TEXANIM first = CursorFrame(wait->kind, 0);
    wait->cursor = new DxDraw::DxSprite(m_pCursorSheet, &first, DxDraw::BLT_ALPHA);
    // The cursor goes to the view's position plus its size: a 560 x 120 view at (40, 300) puts it
    // at (600, 420).
    wait->cursor->SetPos(static_cast<int>(m_vPos.x) + GetWidth(), static_cast<int>(m_vPos.y) + GetHeight());
    if (ssGroup* group = GetParent()) group->AddChild(wait->cursor);
    wait->autoDelay = autoDelay;
    wait->voiceChannel = voiceChannel;
    // Channel -1 means no voice; voiceWasPlaying then stays 0, which turns off the later voice
    // checks.
    if (voiceChannel != -1) wait->voiceWasPlaying = IsStreamPlaying(GetStreamId(voiceChannel));
    wait->lastTime = FrameMilliseconds();
    ACT* act = nullptr;
    try {
        act = MakeACT(ClickWaitAct, reinterpret_cast<intptr_t>(this));
    } catch (...) {
        // The record holds the sprite by a plain pointer, so freeing the record alone would leave
        // the cursor behind.
        wait->cursor->Destroy();
        throw;
    }
    ClickWaits()[act] = std::move(wait);
    return act;
}

uint32_t DxMessView2::WaitClick(int cursorKind, int voiceChannel) {
    ACT* act = StartClickWait(cursorKind, voiceChannel);
    ActScope freed(act);
    for (;;) {
        RunACT(act);
        // Testing the state before WaitFrame avoids one more frame of delay once the act is done.
        if (act->state == -1) break;
        WaitFrame();
    }
    auto it = ClickWaits().find(act);
    // The result is read before the ActScope frees the act, because ClickWaitAct erases the record
    // on ACTMSG_DESTROY.
    return it != ClickWaits().end() ? it->second->result : 0;
}

int ClickWaitAct(ACT* act, int msg, intptr_t /*a*/, intptr_t /*b*/) {
    auto it = ClickWaits().find(act);
    // An act has no record until StartClickWait stores it, nor after ACTMSG_DESTROY, so messages
    // at those times are ignored.
    if (it == ClickWaits().end()) return 0;
    ClickWait& w = *it->second;
    if (msg == ACTMSG_DESTROY) {
        if (w.cursor) w.cursor->Destroy();
        ClickWaits().erase(it);
        return 0;
    }
    if (msg != ACTMSG_RUN) return 0;
    const uint32_t now = FrameMilliseconds();
    // State 0 watches voice and input, state 1 counts down the auto delay, state 2 cleans up and
    // -1 tells the caller that the wait is over.
    switch (act->state) {
        case 0: {
            // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x60 is
            // 0x70, or 112 ms, so the frame changes.
            if (now - w.lastTime >= kCursorFrameMs) {
                w.lastTime = now;
                const TEXANIM frame = CursorFrame(w.kind, w.frameIndex);
                w.cursor->SetSpriteInfo(&frame);
                w.frameIndex = (w.frameIndex + 1) % kCursorFrames;
            }
            // Rewritten on every run in this state, so the caller gets all bits pushed in the
            // deciding frame, not just those in kClickWaitEnd. Skip is masked out when there is no
            // auto delay.
            w.result = InputState.pushed;
            if (w.autoDelay == 0) w.result &= ~INPUT_SKIP;
            // The voice is tested first, so if it ends in the same frame as a click the result is
            // 0.
            if (w.voiceWasPlaying && !IsStreamPlaying(GetStreamId(w.voiceChannel))) {
                w.result = 0;
                act->state = 2;
            } else if (w.result & kClickWaitEnd) {
                act->state = 2;
            } else if (w.autoDelay != 0 && (InputState.held & INPUT_SKIP)) {
                w.lastTime = now;
                act->state = 1;
            }
            return 0;
        }
        case 1:
            // Input is not looked at in this state, so a click does not shorten the delay and
            // result keeps its value from state 0.
            if (now - w.lastTime >= static_cast<uint32_t>(w.autoDelay)) act->state = 2;
            return 0;
        case 2:
            // Cuts off a voice that is still playing after a click. The check also keeps a wait
            // without a voice from passing -1 on.
            if (w.voiceWasPlaying) StopStreamChannel(w.voiceChannel);
            // The cursor is just hidden here; the sprite is destroyed with the act, which its
            // owner may keep for a while.
            w.cursor->Hide();
            act->state = -1;
            return 0;
        default: return 0;
    }
}

}  // namespace nesu::TextScript
