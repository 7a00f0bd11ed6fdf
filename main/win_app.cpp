#include "main/win_app.h"

#include <unistd.h>

#include "dxdraw/error_box.h"
#include "lib/debug.h"
#include "lib/file.h"
#include "lib/format.h"
#include "main/command_line.h"
#include "main/error_report.h"
#include "main/main_menu.h"
#include "main/settings_file.h"
#include "main/settings_folder.h"
#include "main/shell_box.h"
#include "platform/menu.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "script/records/save_database.h"
#include "script/services/speeds_volumes.h"
#include "script/state/game_state.h"

namespace nesu {

WinApp::WinApp() = default;

WinApp::~WinApp() {
    // The window lets go of the menu before it goes.
    if (platform::Platform* p = platform::CurrentPlatform()) p->window().SetMenu(nullptr);
    if (MainMenu == m_menu.get()) MainMenu = nullptr;
    m_pMenu = nullptr;
    if (m_hWnd != WindowHandle::kNone && IsWindowHandle(m_hWnd)) DestroyWindowHandle(m_hWnd);
    UnregisterWindowClass(kWindowClassName);
}

int WinApp::Run(std::u16string_view command_line) {
    // The program path, the settings folder, nesu.ini and the options of
    // the command line and of the file.
    ReadStartupSettings(command_line);
    TheSaveDatabase.SetFolder(SettingsFolder);
    // The speeds stand at the levels read, so that a write-back after a
    // start that failed early keeps them.
    SetMessageSpeedLevel(MessageWait);
    SetAutoSpeedLevel(MessageSkip);

    m_hCursor = CursorHandle::kArrow;
    m_menu = LoadMainMenu(DebugOption);
    MainMenu = m_menu.get();
    m_pMenu = m_menu.get();
    if (platform::Platform* p = platform::CurrentPlatform()) p->window().SetAccelerators(MainAccelerators());

    if (!CreateMainWindow()) {
        DxDraw::ShowErrorBoxText(platform::Owner::kNone, u"エラー", u"ウィンドウを作成できませんでした。");
        WriteSettingsBack();
        return 1;
    }
    // The data folders are found from the program folder.
    if (!AppFolder.empty() && ::chdir(NativePath(AppFolder).c_str()) != 0)
        DebugPrintf(u"The program folder %s cannot be entered\n", AppFolder);

    const int failed = Execute();
    WriteSettingsBack();
    if (pendingError) {
        if (pendingError->type == kExceptionNoData) {
            ShowMissingDataBox(missingData);
        } else {
            // Execute wrote the report to the debug output.
            ShowExceptionReport(*pendingError, false);
        }
        return 1;
    }
    return failed ? 1 : 0;
}

bool WinApp::CreateMainWindow() {
    TWindowClass cls(kWindowClassName);
    cls.m_wc.style |= CS_OWNDC;
    cls.Register();
    // The client area; the platform centres the window on the desktop.
    RECT client{0, 0, platform::kFrameWidth, platform::kFrameHeight};
    return Create(0, kWindowClassName, kWindowTitle, kMainWindowStyle, &client, WindowHandle::kNone, m_menu.get()) !=
           WindowHandle::kNone;
}

void WinApp::WriteSettingsBack() {
    SettingsWriteBack state;
    state.fullScreen = fullScreenAtShutdown;
    state.messageWait = GetMessageSpeedLevel();
    state.messageSkip = GetAutoSpeedLevel();
    std::u16string reason;
    if (WriteSettings(SettingsFile, state, &reason)) return;
    // The changed settings are lost; the player should know.
    DebugOutput(Format(u"The settings could not be written to %s: %s\n", SettingsFile, reason));
    ShowExclamationBox(u"エラー", Format(u"設定を保存できませんでした。\n%s\n%s", SettingsFile, reason));
}

}  // namespace nesu
