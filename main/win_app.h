// The application object: the main window, the engine's start-up and
// shutdown, the game loop and the window procedure.
//
// WinApp::Run does everything from the settings read to the settings
// write-back: the settings folder and nesu.ini, the options, menu 110 and
// accelerator table 128, the window of class "NESU" (800 x 600 client
// pixels, captioned "Ostrevane 体験版"), then Execute, then every setting
// written back.
//
// WinApp::Execute starts the engine in this order: the act pool, the
// display check and the display (full screen or window), the root group,
// sound, input, the volumes, the menu's radio items with the speeds, the
// screen surface; then the game loop. Whatever way the loop ends it shuts
// down in this order: screen surface, acts, root group, display, sound.
// A failed start-up step shows its box (or leaves that to the part that
// failed), shuts down the same way what it had made and returns 1; Run
// then writes the settings back and the program exits with code 1.
//
// The settings write-back that fails (nesu.ini is a folder, the disk is
// full) leaves the old file as it was and says so: a line on the debug
// output and the box "設定を保存できませんでした。" with the file and the
// reason, captioned "エラー"; the exit code stays what it was.
//
// WinApp::GameLoop opens the game data, loads what every session shares,
// shows the brand splash and runs game sessions until one returns 0.
//
// Errors: an error exception that stops the engine is kept (pendingError)
// and handed up once the engine has shut down, so that the program can
// report it after the settings are written back and exit with code 1; the
// quiet quit of the player is no error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dxdraw/window/frame_window.h"
#include "lib/exception.h"

namespace nesu {

class DrawGroup;
namespace platform {
class Menu;
}

// The main window's title and class.
inline constexpr char16_t kWindowTitle[] = u"Ostrevane 体験版";
inline constexpr char16_t kWindowClassName[] = u"NESU";
// WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
inline constexpr uint32_t kMainWindowStyle = 0x10CA0000;

// The exception type of missing game data ("データがありません。"): neither
// an error of the program nor the player's quit.
inline constexpr int32_t kExceptionNoData = 2;

class WinApp : public DxDraw::DxFrame {
public:
    WinApp();
    ~WinApp() override;

    // The program from the settings read to the write-back, over the
    // process command line. 0, or 1 when the engine could not start (its
    // box has been shown). An error that stopped the engine is thrown after
    // the write-back.
    int Run(std::u16string_view command_line);

    // 1 when a start-up step failed (what it made is shut down again), 0
    // otherwise; an error that stopped the game loop is kept in
    // pendingError.
    int Execute();
    // Returns when a game session returned 0; an exception is thrown again
    // after the clean-up.
    void GameLoop();

    // The window procedure (menu commands, close, activation, characters).
    LRESULT WndProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

    // What stopped the engine, if anything but the player's quit.
    std::optional<ExceptionHandle> pendingError;
    // The files looked for when the game data were missing.
    std::vector<std::u16string> missingData;
    // Whether the display was in full screen when the engine shut down.
    bool fullScreenAtShutdown = false;

private:
    bool CreateMainWindow();
    // Handles a command of the menu table; false for other ids.
    bool OnCommand(int id);
    void WriteSettingsBack();

    std::unique_ptr<platform::Menu> m_menu;
    DrawGroup* m_pRoot = nullptr;
};

}  // namespace nesu
