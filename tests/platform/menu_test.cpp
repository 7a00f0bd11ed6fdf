/*
 * Exercises the menu model and the accelerator table. A menu of nested popups is changed by
 * command id, an observer records the ids it is told of, and the recorded list shows which calls
 * had an effect. The last test puts a menu and a table on a headless window and follows key
 * presses until they come out of the event queue as commands.
 */
#include "platform/menu.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "platform/input.h"
#include "tests/support/u16.h"

namespace nesu::platform {
namespace {

using test::U;

// A bar shaped like the game's: nested popups, radio groups, separators.
Menu GameLikeMenu() {
    return Menu({
        MenuEntry::Popup(U("システム"),
                         {
                             MenuEntry::Popup(U("描画速度"), {MenuEntry::Radio(40004, U("通常")),
                                                           MenuEntry::Radio(40005, U("２倍速")),
                                                           MenuEntry::Radio(40009, U("自動"))}),
                             MenuEntry::Popup(U("メッセージ"),
                                              {MenuEntry::Popup(U("オート速度"), {MenuEntry::Radio(40022, U("遅い")),
                                                                                MenuEntry::Radio(40025, U("最速"))})}),
                             MenuEntry::Separator(),
                             MenuEntry::Item(40000, U("終了(&X)")),
                         }),
        MenuEntry::Popup(U("シナリオ"), {MenuEntry::Item(40003, U("タイトルに戻る(&X)")), MenuEntry::Separator(),
                                         MenuEntry::Item(40010, U("セーブする(&S)"))}),
        MenuEntry::Popup(U("デバッグ"), {MenuEntry::Item(40013, U("変数表示"))}),
    });
}

// Keeps the ids in the order they arrive, repeats included, so a test can tell one notice from
// two.
struct Recorder : Menu::Observer {
    std::vector<int> changes;
    void OnMenuChanged(int id) override { changes.push_back(id); }
};

TEST(Menu, RadioChecksWithinARangeReachNestedPopups) {
    Menu m = GameLikeMenu();
    Recorder r;
    m.SetObserver(&r);
    EXPECT_TRUE(m.CheckRadio(40004, 40009, 40005));
    EXPECT_TRUE(m.IsChecked(40005));
    EXPECT_TRUE(m.CheckRadio(40004, 40009, 40009));
    EXPECT_FALSE(m.IsChecked(40005));
    EXPECT_TRUE(m.IsChecked(40009));
    // One notice per item whose state flips: the first call checks 40005, the second unchecks
    // 40005 and then checks 40009.
    EXPECT_EQ(r.changes, (std::vector<int>{40005, 40005, 40009}));

    // Two levels down; an id without an item clears the whole range.
    EXPECT_TRUE(m.CheckRadio(40021, 40025, 40025));
    EXPECT_FALSE(m.CheckRadio(40021, 40025, 40021));
    EXPECT_FALSE(m.IsChecked(40022));
    EXPECT_FALSE(m.IsChecked(40025));
    EXPECT_TRUE(m.IsChecked(40009));  // other ranges untouched
}

TEST(Menu, GreyingLabelsAndDeletingPopups) {
    Menu m = GameLikeMenu();
    Recorder r;
    m.SetObserver(&r);
    EXPECT_TRUE(m.Enable(40010, false));
    EXPECT_FALSE(m.IsEnabled(40010));
    EXPECT_FALSE(m.Enable(40012, false));  // no item: left alone
    EXPECT_TRUE(m.Enable(40010, true));
    EXPECT_TRUE(m.IsEnabled(40010));

    EXPECT_EQ(m.Label(40003), U("タイトルに戻る(&X)"));
    EXPECT_TRUE(m.SetLabel(40003, U("再生メニューに戻る(&X)")));
    EXPECT_EQ(m.Label(40003), U("再生メニューに戻る(&X)"));
    EXPECT_EQ(m.Label(40012), std::nullopt);
    EXPECT_EQ(StripMnemonic(U("終了(&X) && more")), U("終了(X) & more"));

    EXPECT_TRUE(m.DeletePopup(2));
    EXPECT_EQ(m.popups().size(), 2u);
    EXPECT_EQ(m.Find(40013), nullptr);
    EXPECT_FALSE(m.DeletePopup(2));
    // Id 0 reports the change to the bar itself when a popup goes. The calls that returned false,
    // for the missing 40012 and the second DeletePopup, add nothing.
    EXPECT_EQ(r.changes, (std::vector<int>{40010, 40010, 40003, 0}));
}

TEST(Accelerators, ExactModifiersAndBothEnterKeys) {
    const std::vector<Accelerator> table = {
        {scan::kF10, 0, 40002}, {scan::kReturn, kModAlt, 40001}, {scan::kZ, kModCtrl, 40012}};
    struct Row {
        uint8_t key;
        uint8_t mods;
        int command;
    } rows[] = {
        {scan::kF10, 0, 40002},         {scan::kF10, kModShift, 0},   {scan::kReturn, kModAlt, 40001},
        {scan::kKeypadEnter, kModAlt, 40001}, {scan::kReturn, 0, 0}, {scan::kZ, kModCtrl, 40012},
        {scan::kZ, kModCtrl | kModShift, 0},  {scan::kZ, 0, 0},
    };
    // 0 means no entry matched. Modifiers must be equal, not merely contain the entry's: Z with
    // Ctrl gives 40012, Z with Ctrl and Shift gives 0.
    for (const Row& r : rows) EXPECT_EQ(FindAccelerator(table, r.key, r.mods), r.command) << int(r.key) << "/" << int(r.mods);
}

TEST(Accelerators, WorkThroughTheWindowEvenForGreyedItems) {
    HeadlessPlatform p;
    Menu m = GameLikeMenu();
    p.window().Create({});
    p.window().SetMenu(&m);
    // 40012 has no item in this menu and 40010 is greyed below. Both must still arrive, since an
    // accelerator is matched by key and modifiers and not by the item's state.
    p.window().SetAccelerators({{scan::kZ, kModCtrl, 40012}, {scan::kF10, 0, 40010}});
    m.Enable(40010, false);
    Event e;
    // Empties the queue of what the setup left, so the later loop sees what the key presses
    // caused.
    while (p.window().PollEvent(e)) {
    }
    p.KeyDown(scan::kF10);
    p.KeyDown(scan::kLeftCtrl);
    p.KeyDown(scan::kZ);
    p.KeyDown(scan::kZ);  // still held: no second command
    std::vector<int> commands;
    while (p.window().PollEvent(e)) {
        if (e.type == EventType::kCommand) commands.push_back(e.command);
    }
    EXPECT_EQ(commands, (std::vector<int>{40010, 40012}));
}

}  // namespace
}  // namespace nesu::platform
