// The gtk backend on a real (virtual) X display: run under xvfb-run, with
// xdotool playing the user from a helper process.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/gtk/gtk_platform.h"
#include "platform/platform.h"
#include "tests/support/u16.h"
#include "tests/support/xdotool.h"

// The tests share one platform, one menu and one main window, while each test gathers its own
// events by pumping the window. Where the main window takes input, a helper shell plays the user
// and the test pumps until the wanted command or state shows. Message boxes and dialogs block
// their caller, so the test arranges the answer beforehand, either with a helper or with a hook
// that inspects the shown window. Such a hook captures locals of the test, so it is cleared as
// soon as the modal call returns.
extern char** environ;

namespace nesu::platform {
namespace {

using test::U;
using Clock = std::chrono::steady_clock;

struct Point {
    int x, y;
};

// Names the window at its creation and again in the search pattern of OnMain, so it must stay free
// of characters special to a regular expression.
constexpr char kTitle[] = "nesu smoke";

// A shell command running beside the test; its exit code on Wait.
class Helper {
public:
    // Starts the command and returns at once, so the test can go on pumping while it runs. The
    // const_cast only satisfies the signature of posix_spawnp, which does not write to the
    // strings.
    explicit Helper(const std::string& command) {
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        // A failed spawn may leave any value in pid_, so it is put back to -1 and Wait gives -1
        // without waiting for a process.
        if (posix_spawnp(&pid_, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    }
    // Reaps the child even when a test leaves early. This blocks until the command ends; the
    // commands spelled out in the tests run under timeout 10, which bounds the wait.
    ~Helper() { Wait(); }
    // May be called more than once: the first call reaps the child, later ones return the kept
    // code. The result is -1 if the command never started or died from a signal.
    int Wait() {
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // The process number may be reused once the child is reaped, so it must not be waited
            // for again.
            pid_ = -1;
        }
        return code_;
    }

private:
    pid_t pid_ = -1;
    int code_ = -1;
};

// GoogleTest makes a new object for each test, so events_ starts empty, but the static platform
// and menu carry their state over. A test that greys an item or holds a key down has to undo it
// for the next one.
class GtkSmoke : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A modal loop that nobody answers would wait for ever.
        ::alarm(120);
        // The raw pointer takes over ownership, so the platform lives until TearDownTestSuite
        // deletes it and not until the statics are destroyed at exit.
        platform_ = CreatePlatform().release();
        ASSERT_EQ(platform_->name(), "gtk");
        // The test that opens the menu relies on this layout: 40003 is the first item of the first
        // popup, which one press of Down reaches.
        menu_ = new Menu({MenuEntry::Popup(U("シナリオ"), {MenuEntry::Item(40003, U("タイトルに戻る(&X)")),
                                                          MenuEntry::Separator(),
                                                          MenuEntry::Radio(40004, U("通常"))}),
                          MenuEntry::Popup(U("デバッグ"), {MenuEntry::Item(40013, U("変数表示"))})});
        platform_->window().SetMenu(menu_);
        // No menu item has the id 40002, so that command can only come from the accelerator. The
        // keyboard test presses F10 for it.
        platform_->window().SetAccelerators({{0x44, 0, 40002}});
        ASSERT_TRUE(platform_->window().Create({U(kTitle)}));
    }
    static void TearDownTestSuite() {
        delete platform_;  // the window goes with it
        // Deleted last, because the window holds the pointer given to SetMenu and must be gone
        // first.
        delete menu_;
    }

    // Runs the pump, keeping the events, until `done` holds or 10 s pass.
    bool PumpUntil(const std::function<bool()>& done) {
        auto end = Clock::now() + std::chrono::seconds(10);
        // Each round empties the queue before asking `done`, so the condition sees all that has
        // arrived. The wait for the next frame keeps the loop from spinning, and a timeout gives
        // false for the caller to report.
        while (Clock::now() < end) {
            Event e;
            while (platform_->window().PollEvent(e)) events_.push_back(e);
            if (done()) return true;
            platform_->clock().WaitForNextFrame();
        }
        return false;
    }
    // Searches everything the test has pumped so far. An id that came earlier still counts, so
    // waiting for a second command with the same id needs events_ cleared in between.
    bool SawCommand(int id) const {
        for (const Event& e : events_) {
            if (e.type == EventType::kCommand && e.command == id) return true;
        }
        return false;
    }

    static Platform* platform_;
    static Menu* menu_;
    std::vector<Event> events_;
};

Platform* GtkSmoke::platform_ = nullptr;
Menu* GtkSmoke::menu_ = nullptr;

// Anchors the title on both sides, giving ^nesu smoke$, so that a window whose title merely
// contains it does not match.
std::string OnMain(const std::string& actions) { return test::OnWindowCommand(std::string("^") + kTitle + "$", actions); }

TEST_F(GtkSmoke, TheWindowOpensWithItsMenuBarAndItsItemsGiveCommands) {
    ASSERT_TRUE(PumpUntil([] { return MenuTitleOnScreen(*platform_, 0).has_value(); }));
    Helper found(OnMain(""));
    ASSERT_EQ(found.Wait(), 0);
    // The pump above has just seen a value here, so the optional can be dereferenced.
    RECT title = *MenuTitleOnScreen(*platform_, 0);
    ASSERT_GT(title.right, title.left);

    // Opening the popup and choosing its first item with the keyboard.
    menu_->Enable(40003, true);
    std::string x = std::to_string((title.left + title.right) / 2), y = std::to_string((title.top + title.bottom) / 2);
    // Runs in its own process because GTK needs the pump below to open the popup while the keys
    // are being sent. The pauses give the popup time to appear before Down and Return.
    Helper click("timeout 10 xdotool mousemove " + x + " " + y + " click 1 sleep 0.5 key Down sleep 0.2 key Return");
    EXPECT_TRUE(PumpUntil([&] { return SawCommand(40003); }));
    EXPECT_EQ(click.Wait(), 0);
    EXPECT_FALSE(menu_->IsChecked(40004));  // choosing does not check anything by itself

    // The program's own command comes the same way, greyed item or not.
    menu_->Enable(40013, false);
    platform_->window().PostCommand(40013);
    EXPECT_TRUE(PumpUntil([&] { return SawCommand(40013); }));
    // The menu is shared by the suite, so the item is given back enabled.
    menu_->Enable(40013, true);
}

TEST_F(GtkSmoke, APresentedFrameReachesTheWindow) {
    // Four quadrants of different colours.
    std::vector<uint8_t> px(800 * 600 * 4);
    // Written as 0xRRGGBB, in the order top left, top right, bottom left, bottom right.
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            // The lower half adds 2 and the right half adds 1: the pixel at 790, 10 gives 0 + 1,
            // which is green.
            uint32_t c = colours[(y >= 300) * 2 + (x >= 400)];
            uint8_t* p = &px[(static_cast<size_t>(y) * 800 + x) * 4];
            // The bytes of a pixel go blue, green, red, and the fourth stays 0. Red, 0xFF0000, is
            // stored as 00 00 FF 00.
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
        }
    }
    platform_->window().presenter().Present({px.data(), 800 * 4, 800, 600}, {0, 0, 800, 600});
    // Four probes lie near the corners. The fifth, at 399, 299, is the last red pixel before both
    // borders, so a picture shifted by one pixel to the left or up shows another colour there.
    struct Probe {
        int x, y;
        uint32_t rgb;
    } probes[] = {{10, 10, 0xFF0000}, {790, 10, 0x00FF00}, {10, 590, 0x0000FF}, {790, 590, 0xFFFFFF}, {399, 299, 0xFF0000}};
    // The picture may reach the screen some time after Present returns, so the pixels are read
    // again each frame until they all match.
    EXPECT_TRUE(PumpUntil([&] {
        for (const Probe& p : probes) {
            if (ReadFramePixelFromScreen(*platform_, p.x, p.y) != p.rgb) return false;
        }
        return true;
    }));
    // Reads the probes once more so that a failure names the point and its colour, which the wait
    // above cannot do.
    for (const Probe& p : probes) {
        EXPECT_EQ(ReadFramePixelFromScreen(*platform_, p.x, p.y), p.rgb) << p.x << "," << p.y;
    }
}

TEST_F(GtkSmoke, KeysFromTheXServerReachTheKeyboardStateAndTheCharacters) {
    // Asks for the current state each time. It gives false for a released key and also when the
    // keyboard cannot be read, so the wait for the press has to come before the wait for the
    // release.
    auto held = [](uint8_t scan) {
        KeyboardState k(0);
        return platform_->input().ReadKeyboard(k) && k[scan];
    };
    // Only presses the key, so it stays down until the pump has seen it held. The next helper
    // releases it.
    Helper down(OnMain("keydown a"));
    ASSERT_EQ(down.Wait(), 0);
    EXPECT_TRUE(PumpUntil([&] { return held(0x1E); }));  // A, by its place on the keyboard
    // No window is named, so the keys go to the one that has the focus. F10 is for the accelerator
    // and KP_Enter for the character 0x0D.
    Helper up("timeout 10 xdotool keyup a key F10 key KP_Enter");
    ASSERT_EQ(up.Wait(), 0);
    EXPECT_TRUE(PumpUntil([&] { return !held(0x1E) && SawCommand(40002); }));
    bool typed_a = false, typed_enter = false;
    for (const Event& e : events_) {
        if (e.type == EventType::kChar && e.character == u'a') typed_a = true;
        if (e.type == EventType::kChar && e.character == 0x0D) typed_enter = true;
    }
    EXPECT_TRUE(typed_a);
    EXPECT_TRUE(typed_enter);
}

TEST_F(GtkSmoke, AMessageBoxIsAnswered) {
    // Started before the box exists, because MessageBox does not return until it is answered.
    // Alt+N is the mnemonic of the No button.
    Helper answer(test::OnWindowCommand("^Smoke box$", "sleep 0.3 key alt+n"));
    // The last 0 makes the first button, Yes, the default, so the answer kNo shows that the
    // mnemonic worked and not just the default.
    Answer a = platform_->dialogs().MessageBox(
        Owner::kMainWindow, {U("終了してもよろしいですか？"), u"Smoke box", MessageButtons::kYesNo, MessageIcon::kQuestion, 0});
    EXPECT_EQ(answer.Wait(), 0);
    EXPECT_EQ(a, Answer::kNo);
}

TEST_F(GtkSmoke, ADialogIsFilledInAndAnswered) {
    // Reads the edit control while the dialog is still open, and only for OK, so `text` stays
    // empty after a cancel. The id given to End is what RunDialog returns.
    struct Controller : DialogController {
        std::u16string text;
        void OnInit(Dialog& d) override {
            d.SetTextLimit(100, 8);
            // The helper types into whatever has the focus, so the edit control must have it from
            // the start.
            d.Focus(100);
        }
        void OnCommand(Dialog& d, int id) override {
            if (id == 1) text = d.GetText(100);
            if (id == 1 || id == 2) d.End(id);
        }
    } controller;
    // Positions and sizes are in dialog units, which follow the dialog's font, and not in pixels.
    DialogTemplate t{u"Smoke dialog", 150, 60, {}};
    t.Add(ControlKind::kStatic, -1, U("名前"), 5, 5, 40, 8)
        .Add(ControlKind::kEdit, 100, u"", 5, 16, 140, 12)
        .Add(ControlKind::kDefaultButton, 1, u"OK", 40, 40, 50, 14)
        .Add(ControlKind::kButton, 2, U("ｷｬﾝｾﾙ"), 95, 40, 50, 14);
    // Ten characters are typed against the limit of 8, so abcdefgh remains. Return then presses
    // the default button, which has the id 1, but only if the typing succeeded.
    Helper user(test::OnWindowCommand("^Smoke dialog$", "sleep 0.3 type --delay 30 abcdefghij && xdotool key Return"));
    int result = platform_->dialogs().RunDialog(Owner::kMainWindow, t, controller);
    EXPECT_EQ(user.Wait(), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(controller.text, u"abcdefgh");  // the limit holds
}

TEST_F(GtkSmoke, DialogControlsHoldTheirStateAndTrackbarsMoveByKey) {
    // The ids start at 10 to stay clear of 1 and 2, which the OK and Cancel buttons use.
    enum { kA = 10, kB, kCheck, kSlider, kCombo, kList, kPicture, kLabel, kGone };
    struct Controller : DialogController {
        std::vector<std::string> log;
        void OnInit(Dialog& d) override {
            // Logs failures only, so a good OnInit leaves the log empty and the one comparison at
            // the end of the test covers these checks too.
            auto check = [&](bool ok, const char* what) {
                if (!ok) log.push_back(std::string("wrong: ") + what);
            };
            check(!d.IsChecked(kA) && !d.IsChecked(kB), "a group starts with nothing checked");
            d.SetChecked(kB, true);
            check(d.IsChecked(kB) && !d.IsChecked(kA), "checking B");
            // A radio group may go back to having nothing checked; A must not become checked in
            // place of B.
            d.SetChecked(kB, false);
            check(!d.IsChecked(kA) && !d.IsChecked(kB), "unchecking B");
            d.SetChecked(kCheck, true);
            check(d.IsChecked(kCheck), "check box");
            d.SetTrackRange(kSlider, 0, 255);
            d.SetTrackPage(kSlider, 16);
            d.SetTrackPosition(kSlider, 100);
            check(d.TrackPosition(kSlider) == 100, "trackbar position");
            for (const char16_t* face : {u"IPAGothic", u"IPAMincho", u"Sans"}) d.AddItem(kCombo, face);
            // The prefix ignores case: ipam passes over IPAGothic at 0 and finds IPAMincho at 1.
            check(d.SelectByPrefix(kCombo, u"ipam") == 1 && d.Selection(kCombo) == 1, "combo prefix");
            // AddItem returns the place the item got. The list sorts, so A goes in at 0 and moves
            // b to 1, and c follows at 2. The && keeps the calls in this order.
            check(d.AddItem(kList, u"b") == 0 && d.AddItem(kList, u"A") == 0 && d.AddItem(kList, u"c") == 2,
                  "sorted list");
            d.Select(kList, 1);
            check(d.Selection(kList) == 1 && d.ItemText(kList, 1) == u"b", "list selection");
            d.SetText(kLabel, U("変更しました"));
            check(d.GetText(kLabel) == U("変更しました"), "label");
            d.Remove(kGone);
            check(!d.Exists(kGone), "removed");
            d.Enable(1, false);
            check(!d.IsEnabled(1), "greyed");
            SIZE s = d.ControlSize(kPicture);
            check(s.cx > 0 && s.cy > 0, "picture size");
            // Two by two pixels of three bytes each make 12 bytes, with no padding at the end of a
            // row.
            d.SetPicture(kPicture, Image24{2, 2, std::vector<uint8_t>(12, 0x80)});
            // The helper looks for this title and the dialog opens as Untitled, so the keys cannot
            // start before the controls are set up.
            d.SetTitle(u"Smoke controls");
            // End and Page Up must go to the trackbar, so it takes the focus.
            d.Focus(kSlider);
        }
        void OnCommand(Dialog& d, int id) override {
            log.push_back("command " + std::to_string(id));
            if (id == 2) d.End(2);
        }
        // The expected log has no selection lines, so the Select and SelectByPrefix calls in
        // OnInit must not lead here; this is for the player's choices.
        void OnSelectionChanged(Dialog&, int id) override { log.push_back("selection " + std::to_string(id)); }
        void OnTrackbar(Dialog&, int, TrackMove move, int position) override {
            log.push_back("track " + std::to_string(static_cast<int>(move)) + " " + std::to_string(position));
        }
    } controller;
    DialogTemplate t{u"Untitled", 200, 120, {}};
    t.Add(ControlKind::kGroupBox, -1, u"Group", 5, 5, 90, 40)
        .Add(ControlKind::kRadio, kA, u"A", 10, 15, 30, 10)
        .Add(ControlKind::kRadio, kB, u"B", 50, 15, 30, 10)
        .Add(ControlKind::kCheckBox, kCheck, u"Check", 10, 30, 80, 10)
        .Add(ControlKind::kTrackbar, kSlider, u"", 100, 5, 20, 80, kVertical)
        .Add(ControlKind::kComboBox, kCombo, u"", 125, 5, 70, 60)
        .Add(ControlKind::kListBox, kList, u"", 125, 25, 70, 50, kSorted | kFixedPitch)
        .Add(ControlKind::kPicture, kPicture, u"", 5, 50, 40, 30)
        .Add(ControlKind::kStatic, kLabel, u"", 50, 50, 45, 8)
        .Add(ControlKind::kButton, kGone, u"Gone", 5, 100, 40, 14)
        .Add(ControlKind::kDefaultButton, 1, u"OK", 90, 100, 50, 14)
        .Add(ControlKind::kButton, 2, u"Cancel", 145, 100, 50, 14);
    Helper user(test::OnWindowCommand("^Smoke controls$", "sleep 0.3 key End sleep 0.1 key Page_Up sleep 0.1 key Escape"));
    EXPECT_EQ(platform_->dialogs().RunDialog(Owner::kMainWindow, t, controller), 2);
    EXPECT_EQ(user.Wait(), 0);
    // End moves the trackbar to its maximum, 255, and Page Up takes off one page of 16, giving
    // 239. Escape arrives as the command of the Cancel button, 2.
    EXPECT_EQ(controller.log, (std::vector<std::string>{"track 6 255", "track 2 239", "command 2"}));
}

// The boxes the game shows, each with the icon its parameters ask for.
TEST_F(GtkSmoke, AMessageBoxShowsItsThemedIconAndButtonsOfTheirOwnSize) {
    struct Case {
        MessageIcon icon;
        MessageButtons buttons;
        int defaultButton;
        const char* themed;  // "" for none
    } cases[] = {
        {MessageIcon::kQuestion, MessageButtons::kYesNo, 1, "dialog-question"},      // 終了
        {MessageIcon::kQuestion, MessageButtons::kYesNo, 0, "dialog-question"},      // 削除, 上書き
        {MessageIcon::kExclamation, MessageButtons::kOk, 0, "dialog-warning"},       // the folder error
        {MessageIcon::kStop, MessageButtons::kAbortRetryIgnore, 0, "dialog-error"},  // the assertion box
        {MessageIcon::kInformation, MessageButtons::kOk, 0, "dialog-information"},
        {MessageIcon::kNone, MessageButtons::kYesNo, 0, ""},  // 確認
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.themed);
        // A new object for each case, so that a hook that was not called cannot pass with the
        // window of the case before.
        ShownWindow shown;
        SetShownHook(*platform_, [&](const ShownWindow& w) {
            shown = w;
            return true;  // answered with its default button
        });
        // A long text makes a wide box, which buttons stretched to its
        // width would cross.
        const MessageBoxParams box{U("セーブできませんでした。保存先のフォルダに書き込めるか、ディスクに空きがあるかを確かめてください。"),
                                   U("エラー"), c.buttons, c.icon, c.defaultButton};
        const Answer answer = platform_->dialogs().MessageBox(Owner::kMainWindow, box);
        SetShownHook(*platform_, nullptr);
        ASSERT_EQ(shown.kind, ShownWindow::Kind::kMessageBox);
        EXPECT_EQ(answer, DefaultAnswer(box));
        EXPECT_EQ(shown.title, U("エラー"));
        EXPECT_EQ(shown.text, box.text);
        EXPECT_EQ(shown.icon, c.themed);
        // An empty name has 0 as its first character, so for the box without an icon this expects
        // false.
        EXPECT_EQ(shown.iconInTheme, *c.themed != 0) << "the icon theme has the icon";

        const std::vector<Answer> answers = ButtonsOf(c.buttons);
        ASSERT_EQ(shown.buttons.size(), answers.size());
        const int box_width = shown.screen.right - shown.screen.left;
        for (size_t i = 0; i < answers.size(); ++i) {
            const ShownButton& b = shown.buttons[i];
            const bool is_default = static_cast<int>(i) == c.defaultButton;
            EXPECT_EQ(b.isDefault, is_default) << i;
            EXPECT_EQ(b.focused, is_default) << i;
            // Each button must be narrower than an equal share for one button more than there are:
            // half the box for one button, a third for two, a quarter for three.
            EXPECT_LT(b.area.right - b.area.left, box_width / static_cast<int>(answers.size() + 1))
                << i << ": not stretched across the box";
            if (i > 0) {
                EXPECT_GT(b.area.left, shown.buttons[i - 1].area.right) << "apart from the one before";
            }
        }
    }
    // The mnemonics' letters are the labels' own.
    ShownWindow shown;
    SetShownHook(*platform_, [&](const ShownWindow& w) {
        shown = w;
        return true;
    });
    platform_->dialogs().MessageBox(Owner::kMainWindow, {u"?", u"", MessageButtons::kYesNo, MessageIcon::kQuestion, 0});
    SetShownHook(*platform_, nullptr);
    ASSERT_EQ(shown.buttons.size(), 2u);
    EXPECT_EQ(shown.buttons[0].label, U("はい(Y)"));
    EXPECT_EQ(shown.buttons[1].label, U("いいえ(N)"));
}

// A dialog in the game's font: its units follow that font, and a picture
// shows its image pixel for pixel from the top left, cut at its size.
TEST_F(GtkSmoke, APictureShowsItsImageUnscaledAtTheDialogFontsSize) {
    // The control's size in pixels depends on the font and is known only once the dialog exists,
    // so the image is built in OnInit. It is kept here for comparing after the dialog has closed.
    struct Controller : DialogController {
        SIZE size{};
        Image24 image;
        void OnInit(Dialog& d) override {
            size = d.ControlSize(100);
            // A 140 x 105 picture whose every pixel tells where it is, on grey.
            image.width = size.cx;
            image.height = size.cy;
            image.pixels.assign(static_cast<size_t>(size.cx) * size.cy * 3, 0x80);
            // The minimum keeps the writes inside the image when the control is smaller than 140 x
            // 105.
            for (int y = 0; y < std::min<int>(size.cy, 105); ++y) {
                for (int x = 0; x < std::min<int>(size.cx, 140); ++x) {
                    uint8_t* p = &image.pixels[(static_cast<size_t>(y) * size.cx + x) * 3];
                    // The bytes go blue, green, red, so the colour holds x in red and y in green.
                    // The pixel at 0, 104 reads as 0x006840. Both coordinates stay below 256 and
                    // fit a byte.
                    p[0] = 0x40;
                    p[1] = static_cast<uint8_t>(y);
                    p[2] = static_cast<uint8_t>(x);
                }
            }
            d.SetPicture(100, image);
        }
        void OnCommand(Dialog& d, int id) override {
            if (id == 2) d.End(2);
        }
    } controller;
    DialogTemplate t{u"Smoke picture", 120, 100, {}, {U("ＭＳ Ｐゴシック"), 9}};
    t.Add(ControlKind::kPicture, 100, u"", 10, 10, 83, 72);
    struct Seen {
        int x, y;
        std::optional<uint32_t> colour;
    };
    std::vector<Seen> seen;
    ShownWindow shown;
    SetShownHook(*platform_, [&](const ShownWindow& w) {
        shown = w;
        // The control's area is relative to the dialog, as are the points ReadDialogPixel takes,
        // so the corner of the picture is added to each point.
        const int left = w.controls.at(0).area.left, top = w.controls.at(0).area.top;
        // The four corners of the control and the last row of the pattern, 104. They are read
        // inside the hook because the dialog is gone once RunDialog returns.
        for (Point p : {Point{0, 0}, Point{controller.size.cx - 1, 0}, Point{0, 104}, Point{0, controller.size.cy - 1},
                        Point{controller.size.cx - 1, controller.size.cy - 1}})
            seen.push_back({p.x, p.y, ReadDialogPixel(*platform_, left + p.x, top + p.y)});
        return true;
    });
    platform_->dialogs().RunDialog(Owner::kMainWindow, t, controller);
    SetShownHook(*platform_, nullptr);
    ASSERT_EQ(shown.controls.size(), 1u);
    const RECT area = shown.controls[0].area;
    // At 1.75 pixels to the unit, for instance, 83 units are 145.25 pixels, rounded to 145.
    EXPECT_EQ(area.right - area.left, std::lround(83 * shown.unitWidth));
    EXPECT_EQ(area.bottom - area.top, std::lround(72 * shown.unitHeight));
    // The size OnInit was told must be the size on screen, or an image made to fit would be cut or
    // leave a gap.
    EXPECT_EQ(controller.size.cx, area.right - area.left);
    EXPECT_EQ(controller.size.cy, area.bottom - area.top);
    // The game's font is not the desktop's: its units are its own.
    EXPECT_GT(shown.unitWidth, 1.0);
    EXPECT_GT(shown.unitHeight, 1.0);
    for (const Seen& s : seen) {
        const uint8_t* p = &controller.image.pixels[(static_cast<size_t>(s.y) * controller.size.cx + s.x) * 3];
        EXPECT_EQ(s.colour, uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]) << s.x << "," << s.y;
    }
}

// Emptied and filled again, a scrolled list starts at its top with its
// first line whole.
TEST_F(GtkSmoke, ARefilledListShowsItsFirstLineWhole) {
    struct Controller : DialogController {
        // Lets the hook reach the open dialog. It may be used only while RunDialog is running.
        Dialog* dialog = nullptr;
        void Fill(Dialog& d) {
            // Only the last digit of the number is shown, so the texts repeat. The 99 lines have
            // the indexes 0 to 98.
            for (int i = 1; i <= 99; ++i) d.AddItem(100, u"line " + std::u16string(1, char16_t(u'0' + i % 10)));
        }
        void OnInit(Dialog& d) override {
            dialog = &d;
            Fill(d);
            d.Select(100, 98);  // scrolled to the end
        }
        void OnCommand(Dialog& d, int id) override {
            if (id == 2) d.End(2);
        }
    } controller;
    DialogTemplate t{u"Smoke list", 150, 100, {}, {U("ＭＳ Ｐゴシック"), 9}};
    t.Add(ControlKind::kListBox, 100, u"", 5, 5, 140, 90, kFixedPitch);
    std::optional<ShownWindow> before, after;
    // Everything happens while the dialog is open: the scrolled state is kept, the list is emptied
    // and refilled, and the same dialog is inspected again before true closes it.
    SetShownHook(*platform_, [&](const ShownWindow& w) {
        before = w;
        controller.dialog->ClearItems(100);
        controller.Fill(*controller.dialog);
        after = InspectOpenDialog(*platform_);
        return true;
    });
    platform_->dialogs().RunDialog(Owner::kMainWindow, t, controller);
    SetShownHook(*platform_, nullptr);
    ASSERT_TRUE(before && after);
    EXPECT_GT(before->controls.at(0).topLine, 80) << "the selection scrolled the list";
    EXPECT_EQ(after->controls.at(0).topLine, 0);
    EXPECT_TRUE(after->controls.at(0).topLineWhole);
}

// A drop-down is one line tall whatever its template height, and its list
// opens below it, as wide as it.
TEST_F(GtkSmoke, ADropDownIsOneLineTallAndItsListOpensBelowIt) {
    struct Controller : DialogController {
        Dialog* dialog = nullptr;
        void OnInit(Dialog& d) override {
            dialog = &d;
            for (const char16_t* item : {u"screen (1024 x 768)", u"second", u"third"}) d.AddItem(1000, item);
            d.Select(1000, 0);
        }
        void OnCommand(Dialog& d, int id) override {
            if (id == 2) d.End(2);
        }
    } controller;
    DialogTemplate t{u"Smoke drop-down", 199, 87, {}, {U("ＭＳ Ｐゴシック"), 9}};
    t.Add(ControlKind::kComboBox, 1000, u"", 7, 50, 134, 112);
    ShownWindow dialog, list;
    // The click can start only when the hook knows where the box is, yet it must outlive the hook:
    // the destructor of Helper waits, and waiting there would block the loop that has to serve the
    // click.
    std::unique_ptr<Helper> click;
    // Called twice. For the dialog it starts the click and returns false to leave the dialog open.
    // For the list that the click opens, it records the list and ends the dialog.
    SetShownHook(*platform_, [&](const ShownWindow& w) {
        if (w.kind == ShownWindow::Kind::kDialog) {
            dialog = w;
            const RECT& a = w.controls.at(0).area;
            // The middle of the box in screen coordinates: its area is relative to the dialog, so
            // the dialog's place on the screen is added.
            click = std::make_unique<Helper>("timeout 10 xdotool mousemove " + std::to_string(w.screen.left + (a.left + a.right) / 2) +
                                             " " + std::to_string(w.screen.top + (a.top + a.bottom) / 2) +
                                             " sleep 0.2 click 1");
            return false;
        }
        list = w;
        controller.dialog->End(0);
        return true;
    });
    platform_->dialogs().RunDialog(Owner::kMainWindow, t, controller);
    SetShownHook(*platform_, nullptr);
    ASSERT_TRUE(click);
    EXPECT_EQ(click->Wait(), 0);
    ASSERT_EQ(list.kind, ShownWindow::Kind::kDropDownList) << "the list opened";
    EXPECT_EQ(list.owner, 1000);
    const RECT box = dialog.controls.at(0).area;
    const int height = box.bottom - box.top;
    // A line of text is 8 units high, so the range from 8 to below 16 leaves room for a frame but
    // not for a second line. The template's height of 112 plays no part.
    EXPECT_LT(height, std::lround(16 * dialog.unitHeight)) << "one line of text tall";
    EXPECT_GE(height, std::lround(8 * dialog.unitHeight));
    const int box_left = dialog.screen.left + box.left, box_right = dialog.screen.left + box.right;
    const int box_bottom = dialog.screen.top + box.bottom;
    EXPECT_GE(list.screen.top, box_bottom - 2) << "below the box";
    EXPECT_LE(list.screen.top, box_bottom + 2);
    EXPECT_NEAR(list.screen.left, box_left, 2);
    EXPECT_NEAR(list.screen.right, box_right, 2);
    // Its lines in the dialog's font, as the box's own.
    ASSERT_EQ(list.controls.size(), 3u);
    for (const ShownControl& line : list.controls) {
        EXPECT_EQ(line.fontFamily, dialog.controls.at(0).fontFamily);
        EXPECT_EQ(line.fontPoints, 9);
    }
    EXPECT_NE(dialog.controls.at(0).fontFamily, "");
}

TEST_F(GtkSmoke, MonitorsAndAudioOutput) {
    std::vector<Monitor> monitors = platform_->display().Monitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_EQ(monitors[0].modes.front().width, 800);
    EXPECT_EQ(monitors[0].area.right - monitors[0].area.left, 1024);  // as xvfb-run was told

    // Atomic because SDL calls the mixer on its own thread while the test thread reads the count.
    std::atomic<size_t> mixed{0};
    auto device = platform_->OpenAudio(44100, [&](int16_t* out, size_t frames) {
        // Two samples to a frame, left and right, so the buffer holds frames * 2 values.
        for (size_t i = 0; i < frames * 2; ++i) out[i] = 0;
        mixed += frames;
    });
    ASSERT_NE(device, nullptr) << "SDL's dummy output should open";
    auto end = Clock::now() + std::chrono::seconds(5);
    while (mixed < 4410 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // At 44100 Hz, 4410 frames are a tenth of a second of sound, asked for within five seconds.
    EXPECT_GE(mixed.load(), 4410u);
    // Closes the device while `mixed`, which the callback holds by reference, still exists.
    device.reset();
}

}  // namespace
}  // namespace nesu::platform
