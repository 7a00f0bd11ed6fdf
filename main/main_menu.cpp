/*
 * Builds the main menu's contents and the keyboard shortcuts as plain data. LoadMainMenu turns the
 * popups into a Menu and drops the debug popup when it is not wanted; MainAccelerators stands
 * apart from the menu, and both name their commands by the same kind of ID_ constants.
 */
#include "main/main_menu.h"

#include "platform/input.h"

namespace nesu {

using platform::MenuEntry;

std::vector<MenuEntry> MainMenuPopups() {
    // Message speed and auto speed share these four labels, so only the ids tell them apart. The
    // arguments run from slow to fastest; two of them swapped would put a label on the wrong speed
    // without any error.
    auto speeds = [](int slow, int normal, int fast, int fastest) {
        return std::vector<MenuEntry>{MenuEntry::Radio(slow, u"遅い"), MenuEntry::Radio(normal, u"普通"),
                                      MenuEntry::Radio(fast, u"速い"), MenuEntry::Radio(fastest, u"最速")};
    };
    // The order here is the order on the menu bar. The debug popup is removed by its position, so
    // adding or moving a top-level popup means checking kDebugPopupPosition as well.
    return {
        MenuEntry::Popup(
            u"システム",
            {
                MenuEntry::Popup(u"描画速度",
                                 {MenuEntry::Radio(ID_DRAW_SPEED_1, u"通常"), MenuEntry::Radio(ID_DRAW_SPEED_2, u"２倍速"),
                                  MenuEntry::Radio(ID_DRAW_SPEED_4, u"４倍速"), MenuEntry::Radio(ID_DRAW_SPEED_8, u"８倍速"),
                                  MenuEntry::Radio(ID_DRAW_SPEED_16, u"１６倍速"),
                                  MenuEntry::Radio(ID_DRAW_SPEED_AUTO, u"自動")}),
                MenuEntry::Popup(u"メッセージ",
                                 {MenuEntry::Popup(u"表示", speeds(ID_MSG_SPEED_SLOW, ID_MSG_SPEED_NORMAL,
                                                                   ID_MSG_SPEED_FAST, ID_MSG_SPEED_FASTEST)),
                                  MenuEntry::Popup(u"オート速度", speeds(ID_AUTO_SPEED_SLOW, ID_AUTO_SPEED_NORMAL,
                                                                       ID_AUTO_SPEED_FAST, ID_AUTO_SPEED_FASTEST))}),
                MenuEntry::Item(ID_SOUND_SETTINGS, u"サウンド設定"),
                MenuEntry::Item(ID_SYSTEM_SETTINGS, u"システム設定"),
                MenuEntry::Item(ID_HERO_NAME, u"名前変更"),
                MenuEntry::Item(ID_MANUAL, u"マニュアル"),
                MenuEntry::Separator(),
                MenuEntry::Item(ID_EXIT, u"終了(&X)"),
            }),
        MenuEntry::Popup(u"シナリオ", {MenuEntry::Item(ID_TO_TITLE, u"タイトルに戻る(&X)"), MenuEntry::Separator(),
                                       MenuEntry::Item(ID_SAVE, u"セーブする(&S)"),
                                       MenuEntry::Item(ID_LOAD, u"ロードする(&L)")}),
        MenuEntry::Popup(u"デバッグ", {MenuEntry::Item(ID_VARIABLES, u"変数表示")}),
    };
}

std::unique_ptr<platform::Menu> LoadMainMenu(int debug_option) {
    auto menu = std::make_unique<platform::Menu>(MainMenuPopups());
    // Both debug levels, 1 and 2, keep the popup. The list is built anew on each call, so the
    // removal touches this menu alone.
    if (!debug_option) menu->DeletePopup(kDebugPopupPosition);
    return menu;
}

// Each entry is a key, its modifiers and a command, with 0 for no modifier. None of these three
// commands has an item in MainMenuPopups, so the keys are not shown in the menu.
std::vector<platform::Accelerator> MainAccelerators() {
    return {
        {platform::scan::kF10, 0, ID_F10},
        {platform::scan::kReturn, platform::kModAlt, ID_TOGGLE_SCREEN},
        {platform::scan::kZ, platform::kModCtrl, ID_REWIND},
    };
}

}  // namespace nesu
