// The main window's procedure: the close question, activation, typed
// characters and the commands of menu 110 and accelerator table 128.
//
// Commands never change the game's course here: they set JumpRequest or
// QuitRequest, which the frame in progress turns into its exception once
// the message pump returns.
#include "dxdraw/dxdraw/screen_surface.h"
#include "main/main_menu.h"
#include "main/win_app.h"
#include "platform/menu.h"
#include "platform/platform.h"
#include "script/dialogs/debug_window.h"
#include "script/dialogs/hero_name_dialog.h"
#include "script/dialogs/save_load_dialog.h"
#include "script/dialogs/sound_settings_dialog.h"
#include "script/dialogs/system_settings_dialog.h"
#include "script/frame/frame_loop.h"
#include "script/frame/input_state.h"
#include "script/panels/panels.h"
#include "script/screens/manual.h"
#include "script/services/speeds_volumes.h"
#include "script/state/game_state.h"

namespace nesu {

namespace {

platform::Answer AskMainWindow(std::u16string_view caption, std::u16string_view text, platform::MessageIcon icon,
                               int default_button) {
    platform::Platform* p = platform::CurrentPlatform();
    if (!p) return platform::Answer::kNo;
    platform::MessageBoxParams box;
    box.text = std::u16string(text);
    box.caption = std::u16string(caption);
    box.buttons = platform::MessageButtons::kYesNo;
    box.icon = icon;
    box.defaultButton = default_button;
    return p->dialogs().MessageBox(platform::Owner::kMainWindow, box);
}

void CheckRadio(int first, int last, int id) {
    if (MainMenu) MainMenu->CheckRadio(first, last, id);
}

}  // namespace

LRESULT WinApp::WndProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            // Always asked, with No as the default; the window itself stays.
            if (AskMainWindow(u"終了", u"終了してもよろしいですか？", platform::MessageIcon::kQuestion, 1) ==
                platform::Answer::kYes)
                QuitRequest = 1;
            return 0;
        case WM_ACTIVATEAPP:
            DxFrame::WndProc(message, wParam, lParam);
            AppActive = static_cast<int>(m_bActive);
            return 0;
        case WM_SETCURSOR:
            // The class's arrow everywhere: the frame would hide the pointer
            // over the client area for a cursor the screen does not draw.
            return TWindow::WndProc(message, wParam, lParam);
        case WM_CHAR:
            NoteCharacterMessage(static_cast<char16_t>(LowWord(wParam)), static_cast<uint32_t>(lParam));
            return 0;
        case WM_COMMAND:
            if (OnCommand(LowWord(wParam))) return 0;
            break;
        default: break;
    }
    return DxFrame::WndProc(message, wParam, lParam);
}

bool WinApp::OnCommand(int id) {
    switch (id) {
        case ID_EXIT: SendWindowMessage(m_hWnd, WM_CLOSE, 0, 0); return true;
        case ID_TOGGLE_SCREEN: ToggleFullScreen(); return true;
        case ID_TO_TITLE: JumpRequest = JUMP_TITLE; return true;
        case ID_DRAW_SPEED_1:
        case ID_DRAW_SPEED_2:
        case ID_DRAW_SPEED_4:
        case ID_DRAW_SPEED_8:
        case ID_DRAW_SPEED_16:
        case ID_DRAW_SPEED_AUTO: {
            // Reload values of the screen's skip counter and the settings
            // value, by item.
            static constexpr uint32_t kReload[] = {0, 1, 3, 7, 15, 0};
            static constexpr int kSkipFrame[] = {1, 2, 4, 8, 16, 0};
            CheckRadio(ID_DRAW_SPEED_1, ID_DRAW_SPEED_AUTO, id);
            if (m_pScreen) {
                const int k = id - ID_DRAW_SPEED_1;
                m_pScreen->m_nSkipReload = kReload[k];
                m_pScreen->m_nSkipCounter = kReload[k];
                SkipFrame = kSkipFrame[k];
            }
            return true;
        }
        case ID_SAVE:
            if (RunSaveLoadDialog(kSaveMode) != -1) ShowNotice(u"セーブしました", 2000);
            return true;
        case ID_LOAD: {
            const int index = RunSaveLoadDialog(kLoadMode);
            if (index != -1) {
                SetLoadSlot(index);
                JumpRequest = JUMP_LOAD;
            }
            return true;
        }
        case ID_REWIND:
            if (AskMainWindow(u"確認", u"シナリオを少し戻ります。よろしいですか？", platform::MessageIcon::kNone, 0) ==
                platform::Answer::kYes)
                JumpRequest = JUMP_REWIND;
            return true;
        case ID_VARIABLES: ShowDebugWindow(); return true;
        case ID_MSG_SPEED_SLOW:
        case ID_MSG_SPEED_NORMAL:
        case ID_MSG_SPEED_FAST:
        case ID_MSG_SPEED_FASTEST:
            CheckRadio(ID_MSG_SPEED_SLOW, ID_MSG_SPEED_FASTEST, id);
            SetMessageSpeedLevel(3 - (id - ID_MSG_SPEED_SLOW));
            return true;
        case ID_AUTO_SPEED_NONE:
        case ID_AUTO_SPEED_SLOW:
        case ID_AUTO_SPEED_NORMAL:
        case ID_AUTO_SPEED_FAST:
        case ID_AUTO_SPEED_FASTEST: {
            static constexpr int kLevels[] = {0, 4, 3, 2, 1};
            CheckRadio(ID_AUTO_SPEED_NONE, ID_AUTO_SPEED_FASTEST, id);
            SetAutoSpeedLevel(kLevels[id - ID_AUTO_SPEED_NONE]);
            return true;
        }
        case ID_SOUND_SETTINGS: RunSoundSettingsDialog(); return true;
        case ID_SYSTEM_SETTINGS: RunSystemSettingsDialog(); return true;
        case ID_HERO_NAME: ShowHeroNameDialog(); return true;
        case ID_MANUAL: ShowManual(); return true;
        default: return false;  // ID_F10 and the rest: the frame's
    }
}

}  // namespace nesu
