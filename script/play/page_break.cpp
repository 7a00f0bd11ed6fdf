// The page break (PAGE, and SED while a scene is replayed): the read flag,
// the skip and auto modes, the wait for the player with the blinking
// cursor and the message window's five buttons, the variables' snapshot,
// the next page, and the debug window's jump.
#include <string>
#include <string_view>

#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/view/hover_tracker.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"
#include "script/frame/input_wait.h"
#include "script/frame/script_exception.h"
#include "script/frame/timer.h"
#include "script/panels/font_change.h"
#include "script/panels/message_window.h"
#include "script/panels/panel_sprites.h"
#include "script/panels/panels.h"
#include "script/records/save_records.h"
#include "script/saves/save_slots.h"
#include "script/backlog/backlog_screen.h"
#include "script/play/message_text.h"
#include "script/play/player_wait.h"
#include "script/play/rewind_point.h"
#include "script/play/scene_helpers.h"
#include "script/play/script_state_app.h"
#include "script/services/sound_naming.h"
#include "script/state/game_state.h"
#include "script/state/menu_commands.h"
#include "script/textscript/variables.h"
#include "sound/sound_manager.h"

namespace nesu {

using TextScript::ScriptStateNode;

namespace {

constexpr uint32_t kSkipPageMs = 100;     // a skipped page's pause
constexpr uint32_t kAutoPauseMs = 100;    // auto mode's pause with an auto delay of 0
constexpr uint32_t kBlinkMs = 200;        // half the cursor's period
constexpr int kNoticeMs = 2000;
constexpr std::u16string_view kSavedNotice = u"セーブしました";
constexpr std::u16string_view kSaveFailedNotice = u"クイックセーブできませんでした";
constexpr std::u16string_view kLoadQuestion = u"ロードしてもよろしいですか？";

// The page cursor: 24 x 24 from (752, 408) of the system image sheet, at
// (752, 160) of the window, that is (752, 560) on the screen.
constexpr int kCursorSize = 24;
constexpr int kCursorSheetX = 752;
constexpr int kCursorSheetY = 408;
constexpr int kCursorX = 752;
constexpr int kCursorY = 160;

// The skip button is offered when skipping would not stop at once: the
// next page has been read, or skipping does not stop at unread pages.
bool SkipOffered(int next_page) { return !ConfigData.stopSkipAtUnread || ReadFlags::Test(next_page); }

SpriteHolder MakeCursor(MessageWindow* window) {
    SpriteHolder cursor = SheetSprite(AreaFrame(kCursorSheetX, kCursorSheetY, kCursorSize, kCursorSize),
                                      DxDraw::BLT_ALPHA, kCursorX, kCursorY, nullptr);
    cursor->Hide();  // the first half period
    window->AddChild(cursor.get());
    return cursor;
}

// The newest message again, at once, in the view's (new) font.
void ReprintNewestMessage(TextScript::DxMessBase* view) {
    view->Clear(0);
    view->SetTextPos(0, 0);
    if (BacklogList && !BacklogList->empty()) PrintMessageAtOnce(view, BacklogList->back().text);
}

}  // namespace

WaitingMenus::WaitingMenus() {
    EnableMenuCommand(ID_VARIABLES, true);
    if (!TextScript::SceneReplayMode) EnableMenuCommand(ID_SAVE, true);
}

void WaitingMenus::Grey() {
    if (!enabled_) return;
    enabled_ = false;
    EnableMenuCommand(ID_SAVE, false);
    EnableMenuCommand(ID_VARIABLES, false);
}

bool ScriptStateNode_App::DebugJump(ScriptStateNode** target) {
    ScriptStateGroup_App* session = Session();
    if (!DebugOption || !session || !session->jumpFlag) return false;
    session->jumpFlag = 0;
    ShowSolidScreen(kBlack);
    WaitFrame();
    PendingScreen |= PENDING_FILL;
    const std::u16string_view stored(session->jumpLabel, ScriptStateGroup_App::kJumpLabelChars);
    *target = session->FindLabel(stored.substr(0, stored.find(u'\0')));
    return true;
}

ScriptStateNode* ScriptStateNode_App::PageBreak() {
    const bool page = m_nKind == TextScript::PAGE;
    if (page) ReadFlags::Set(TextScript::CurrentPage);
    // The next background decodes while the player reads.
    if (page) DecodeNextGrpAhead(GetNext());
    WaitingMenus menus;
    if (MessageShown && GameMessageWindow) {
        const bool wait = ShouldWaitAtPage();
        GameMessageWindow->SetButtonLit(BUTTON_SKIP, SkipMode != 0);
        GameMessageWindow->SetButtonLit(BUTTON_AUTO, AutoMode != 0);
        if (wait) WaitAtPage();
        GameMessageWindow->GetView()->Clear(0);
        WaitFrame();
        MessageShown = 0;
    }
    menus.Grey();
    TextScript::SnapshotVariables();
    if (!page) return nullptr;  // SED: the replayed scene ends here
    TextScript::CurrentPage = m_nPage;
    KeepRewindPoint(m_nPage);
    ScriptStateNode* target = nullptr;
    if (DebugJump(&target)) return target;
    return NextNode();
}

// The skip and auto modes run their pause here; true when the player is
// to be waited for.
bool ScriptStateNode_App::ShouldWaitAtPage() {
    if (SkipMode != 0) {
        if (ConfigData.stopSkipAtUnread && !ReadFlags::Test(m_nPage)) {
            SkipMode = 0;
            return true;
        }
        if (SkipMode == 1) {
            if (WaitInputTimeout(kSkipPageMs, WAITINPUT_CLICK | WAITINPUT_SKIP) == 0) return false;
            SkipMode = 0;
            return true;
        }
        WaitFrame();
        if (!(InputState.held & INPUT_SHIFT)) {
            SkipMode = 0;
            return true;
        }
        WaitInputTimeout(kSkipPageMs, 0);
        return false;
    }
    if (AutoMode != 0) {
        while (IsStreamPlaying(GetStreamId(kVoiceChannel)) == 1) {
            WaitFrame();
            if (InputState.pushed & INPUT_LBUTTON) {
                AutoMode = 0;
                break;
            }
        }
        const int delay = GameMessageWindow->GetView()->autoDelay;
        const uint32_t pause = delay != 0 ? 2u * static_cast<uint32_t>(delay) : kAutoPauseMs;
        if (!(WaitInputTimeout(pause, WAITINPUT_CLICK | WAITINPUT_SKIP) & INPUT_LBUTTON)) return false;
        AutoMode = 0;
        return true;
    }
    return true;
}

// The wait for the player: the left button or Enter, a held Shift (skip
// while held), the skip and auto buttons, or a menu jump end it; the wheel
// and other keys do nothing. The backlog, quick save and quick load
// buttons, the right button or Escape (the window hidden until the next
// click) and a font change are taken while it goes on.
void ScriptStateNode_App::WaitAtPage() {
    MessageWindow* window = GameMessageWindow;
    SpriteHolder cursor = MakeCursor(window);
    window->SetButtonShown(BUTTON_SKIP, SkipOffered(m_nPage));
    window->SetButtonShown(BUTTON_QUICKSAVE, !TextScript::SceneReplayMode);
    HoverTracker hover;
    hover.Reset();
    int last = -1;
    bool blink = false;
    Timer timer;
    timer.Start();

    int caught = -1;
    try {
        for (;;) {
            WaitFrame();
            if (timer.IsElapsed(kBlinkMs)) {
                timer.Start();
                if (blink)
                    cursor->Show();
                else
                    cursor->Hide();
                blink = !blink;
            }
            if (SettingsChanged & SETTINGS_STOPSKIP) {
                window->SetButtonShown(BUTTON_SKIP, SkipOffered(m_nPage));
                SettingsChanged &= ~uint32_t{SETTINGS_STOPSKIP};
            }
            const int hovered =
                hover.Update(window->buttonRects, kMessageWindowButtonCount, InputState.mouseX, InputState.mouseY, nullptr);
            if (hovered != last) {
                if (last >= 0) window->SetButtonLit(last, false);
                if (hovered >= 0) window->SetButtonLit(hovered, true);
                last = hovered;
            }
            if (hovered >= 0 && (InputState.pushed & INPUT_LBUTTON)) {
                if (hovered == BUTTON_BACKLOG) {
                    window->Hide();
                    BacklogScreen();
                    window->Show();
                    continue;
                }
                if (hovered == BUTTON_SKIP) {
                    if (!window->buttons[BUTTON_SKIP]->IsShown()) continue;
                    SkipMode = 1;
                    break;
                }
                if (hovered == BUTTON_AUTO) {
                    AutoMode = 1;
                    break;
                }
                if (hovered == BUTTON_QUICKSAVE) {
                    if (!TextScript::SceneReplayMode) {
                        // The failure's text is in the debug output; the
                        // player is told in the game's own notice.
                        std::u16string error;
                        ShowNotice(QuickSave(&error) ? kSavedNotice : kSaveFailedNotice, kNoticeMs);
                    }
                    continue;
                }
                // BUTTON_QUICKLOAD
                if (ShowYesNoBox(kLoadQuestion)) {
                    const int index = FindQuickSave();
                    if (index != -1) {
                        SetLoadSlot(index);
                        JumpRequest = JUMP_LOAD;
                    }
                }
                continue;
            }
            if (InputState.pushed & (INPUT_RBUTTON | INPUT_ESCAPE)) {
                // The window goes until the next click; a left click or Enter
                // that brings it back also ends the wait.
                window->Hide();
                WaitFrame();
                WaitInputRelease();
                window->Show();
            }
            if (InputState.held & INPUT_SHIFT) {
                SkipMode = 2;
                break;
            }
            if (InputState.pushed & (INPUT_LBUTTON | INPUT_ENTER)) break;
            if (SettingsChanged & SETTINGS_FONT) {
                TextScript::DxMessBase* view = window->GetView();
                TakeNewFont(view);
                ReprintNewestMessage(view);
            }
        }
    } catch (const ScriptException& e) {
        caught = e.code;
    }
    // Nothing is hovered between waits: the last button shows its mode.
    if (last >= 0)
        window->SetButtonLit(last, (last == BUTTON_SKIP && SkipMode != 0) || (last == BUTTON_AUTO && AutoMode != 0));
    StopStream(GetStreamId(kVoiceChannel));
    WaitFrame();
    cursor.Release();
    if (caught != -1) throw ScriptException(caught);
}

}  // namespace nesu
