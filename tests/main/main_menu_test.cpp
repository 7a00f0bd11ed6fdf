/*
 * Checks the menu bar as data and as a live menu. The first test renders the tree of popups and
 * items to text and compares it for different arguments of LoadMainMenu, then tries the radio
 * groups. The second attaches the menu and the accelerators to a headless window, greys commands,
 * feeds keys and reads the commands back from the event queue.
 */
#include "main/main_menu.h"

#include <gtest/gtest.h>

#include "lib/text.h"
#include "platform/headless/headless_platform.h"
#include "platform/input.h"

namespace nesu {
namespace {

using platform::MenuEntry;
using platform::MenuEntryKind;

// The entries as text: "label{...}" for popups, "id label" for items
// ("id (label)" for radio items), "-" for separators.
std::string Render(const std::vector<MenuEntry>& entries) {
    std::string out;
    // Popups recurse into their children, so nesting shows as nested braces, and the comma depends
    // on text already being there, which keeps it off the first entry of a level.
    for (const MenuEntry& e : entries) {
        if (!out.empty()) out += ", ";
        switch (e.kind) {
            case MenuEntryKind::kSeparator: out += "-"; break;
            case MenuEntryKind::kPopup: out += Utf16ToUtf8(e.label) + "{" + Render(e.children) + "}"; break;
            case MenuEntryKind::kItem:
                out += std::to_string(e.id) + " " + (e.radio ? "(" + Utf16ToUtf8(e.label) + ")" : Utf16ToUtf8(e.label));
                break;
        }
    }
    return out;
}

TEST(MainMenu, TheBarAsThePlayerSeesIt) {
    const std::string system =
        "システム{描画速度{40004 (通常), 40005 (２倍速), 40006 (４倍速), 40007 (８倍速), 40008 (１６倍速), "
        "40009 (自動)}, メッセージ{表示{40017 (遅い), 40018 (普通), 40019 (速い), 40020 (最速)}, "
        "オート速度{40022 (遅い), 40023 (普通), 40024 (速い), 40025 (最速)}}, 40027 サウンド設定, "
        "40028 システム設定, 40029 名前変更, 40030 マニュアル, -, 40000 終了(&X)}";
    const std::string scenario = "シナリオ{40003 タイトルに戻る(&X), -, 40010 セーブする(&S), 40011 ロードする(&L)}";
    EXPECT_EQ(Render(LoadMainMenu(1)->popups()), system + ", " + scenario + ", デバッグ{40013 変数表示}");
    // The argument 2 gives the full bar as 1 does, while 0 leaves out the debug popup and with it
    // the variables item.
    EXPECT_EQ(Render(LoadMainMenu(2)->popups()), Render(MainMenuPopups()));
    std::unique_ptr<platform::Menu> plain = LoadMainMenu(0);
    EXPECT_EQ(Render(plain->popups()), system + ", " + scenario);
    EXPECT_EQ(plain->Find(ID_VARIABLES), nullptr);

    // The radio groups are the command ranges.
    EXPECT_TRUE(plain->CheckRadio(ID_MSG_SPEED_SLOW, ID_MSG_SPEED_FASTEST, ID_MSG_SPEED_NORMAL));
    EXPECT_TRUE(plain->CheckRadio(ID_AUTO_SPEED_NONE, ID_AUTO_SPEED_FASTEST, ID_AUTO_SPEED_FAST));
    // The range starts with a level that has no item: choosing it returns false yet still clears
    // the mark set on the fast item just before.
    EXPECT_FALSE(plain->CheckRadio(ID_AUTO_SPEED_NONE, ID_AUTO_SPEED_FASTEST, ID_AUTO_SPEED_NONE));
    EXPECT_FALSE(plain->IsChecked(ID_AUTO_SPEED_FAST));
    EXPECT_TRUE(plain->IsChecked(ID_MSG_SPEED_NORMAL));
}

TEST(MainMenu, AcceleratorsWorkWhileTheScenarioCommandsAreGreyed) {
    platform::HeadlessPlatform p;
    std::unique_ptr<platform::Menu> menu = LoadMainMenu(0);
    p.window().Create({});
    p.window().SetMenu(menu.get());
    p.window().SetAccelerators(MainAccelerators());
    for (int id : {ID_TO_TITLE, ID_SAVE, ID_LOAD, ID_VARIABLES, ID_REWIND}) menu->Enable(id, false);
    platform::Event e;
    // Empties the queue of what creating the window put there, so the later loop sees the effect
    // of the keys.
    while (p.window().PollEvent(e)) {
    }
    // Keeps the log of the ignored command out of the test output; the captured text is dropped.
    testing::internal::CaptureStderr();
    p.Command(ID_SAVE);  // greyed: a player cannot choose it
    p.KeyDown(platform::scan::kF10);
    p.KeyUp(platform::scan::kF10);
    p.KeyDown(platform::scan::kLeftAlt);
    p.KeyDown(platform::scan::kReturn);
    p.KeyUp(platform::scan::kReturn);
    p.KeyUp(platform::scan::kLeftAlt);
    // Neither key is let go, so the rewind command has to come from the press.
    p.KeyDown(platform::scan::kLeftCtrl);
    p.KeyDown(platform::scan::kZ);
    testing::internal::GetCapturedStderr();
    std::vector<int> commands;
    while (p.window().PollEvent(e)) {
        if (e.type == platform::EventType::kCommand) commands.push_back(e.command);
    }
    // The exact list proves that the greyed save command is absent and that the accelerators
    // arrive in key order.
    EXPECT_EQ(commands, (std::vector<int>{ID_F10, ID_TOGGLE_SCREEN, ID_REWIND}));
}

}  // namespace
}  // namespace nesu
