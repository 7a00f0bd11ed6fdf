// The main window's menu bar (menu 110), its accelerator table (128) and
// the command ids they give.
//
//   システム  描画速度 > 通常 ２倍速 ４倍速 ８倍速 １６倍速 自動   (radio)
//             メッセージ > 表示 > 遅い 普通 速い 最速           (radio)
//                          オート速度 > 遅い 普通 速い 最速     (radio)
//             サウンド設定, システム設定, 名前変更, マニュアル, ---, 終了(&X)
//   シナリオ  タイトルに戻る(&X), ---, セーブする(&S), ロードする(&L)
//   デバッグ  変数表示   (only with the debug option)
//
// Accelerators: F10 gives ID_F10, Alt+Enter ID_TOGGLE_SCREEN, Ctrl+Z
// ID_REWIND; they work whether or not an item is greyed (ID_REWIND and the
// other two have no item at all).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/menu.h"

namespace nesu {

enum MenuCommand : int {
    ID_EXIT = 40000,
    ID_TOGGLE_SCREEN = 40001,
    ID_F10 = 40002,
    ID_TO_TITLE = 40003,
    ID_DRAW_SPEED_1 = 40004,
    ID_DRAW_SPEED_2 = 40005,
    ID_DRAW_SPEED_4 = 40006,
    ID_DRAW_SPEED_8 = 40007,
    ID_DRAW_SPEED_16 = 40008,
    ID_DRAW_SPEED_AUTO = 40009,
    ID_SAVE = 40010,
    ID_LOAD = 40011,
    ID_REWIND = 40012,
    ID_VARIABLES = 40013,
    ID_MSG_SPEED_SLOW = 40017,
    ID_MSG_SPEED_NORMAL = 40018,
    ID_MSG_SPEED_FAST = 40019,
    ID_MSG_SPEED_FASTEST = 40020,
    ID_AUTO_SPEED_NONE = 40021,  // no item: checking it clears the group
    ID_AUTO_SPEED_SLOW = 40022,
    ID_AUTO_SPEED_NORMAL = 40023,
    ID_AUTO_SPEED_FAST = 40024,
    ID_AUTO_SPEED_FASTEST = 40025,
    ID_SOUND_SETTINGS = 40027,
    ID_SYSTEM_SETTINGS = 40028,
    ID_HERO_NAME = 40029,
    ID_MANUAL = 40030,
};

// The first and last command ids the window procedure dispatches.
inline constexpr int kFirstMenuCommand = ID_EXIT;
inline constexpr int kLastMenuCommand = ID_MANUAL;

// The bar's popup that only the debug option keeps.
inline constexpr size_t kDebugPopupPosition = 2;

// Every popup of menu 110, the debug one included.
std::vector<platform::MenuEntry> MainMenuPopups();
// Menu 110 as the program shows it: without the debug popup unless
// `debug_option` is non-zero.
std::unique_ptr<platform::Menu> LoadMainMenu(int debug_option);
// Accelerator table 128.
std::vector<platform::Accelerator> MainAccelerators();

}  // namespace nesu
