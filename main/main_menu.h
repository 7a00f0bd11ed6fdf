// The main window's menu bar (menu 110), its accelerator table (128) and
// the commands they give (ids in script/state/menu_commands.h).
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
#include "script/state/menu_commands.h"

namespace nesu {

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
