/*
 * Runs dialogs on the headless platform and compares the notifications their controller gets with
 * the expected ones. A test describes a dialog in a DialogTemplate, queues a handler that plays
 * the user, and calls RunDialog. That call runs OnInit, then the handler, whose clicks and keys
 * come back as calls on the Recorder, and returns the value passed to End. Handlers have to be
 * queued before the dialog opens, and nested dialogs take them in the order they were pushed.
 */
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "lib/exception.h"
#include "platform/headless/headless_platform.h"
#include "tests/support/u16.h"

namespace nesu::platform {
namespace {

using test::U;

// The numbers appear literally in the expected logs and in the script steps: kSlider is 21, kList
// 23, kNumber 24 and kName 25. Inserting or reordering names breaks those strings.
enum Id {
    kFirstRadio = 10, kSecondRadio, kThirdRadio, kFourthRadio,
    kCheck = 20, kSlider, kCombo, kList, kNumber, kName, kPicture, kLabel, kApply, kRemoved,
};

// One control of each kind, in two radio groups.
DialogTemplate Everything() {
    DialogTemplate t{u"Everything", 300, 200, {}};
    // Radio buttons belong together until one carries kNewGroup, so the first two form one group
    // and the last two another. The buttons with ids 1 and 2 are OK and Cancel.
    t.Add(ControlKind::kGroupBox, -1, u"Mode", 5, 5, 100, 40)
        .Add(ControlKind::kRadio, kFirstRadio, u"&Window", 10, 15, 40, 10)
        .Add(ControlKind::kRadio, kSecondRadio, u"&Full", 55, 15, 40, 10)
        .Add(ControlKind::kRadio, kThirdRadio, u"Slow", 10, 28, 40, 10, kNewGroup)
        .Add(ControlKind::kRadio, kFourthRadio, u"Fast", 55, 28, 40, 10)
        .Add(ControlKind::kCheckBox, kCheck, u"Stop at choices", 5, 50, 100, 10)
        .Add(ControlKind::kTrackbar, kSlider, u"", 110, 5, 20, 80, kVertical)
        .Add(ControlKind::kComboBox, kCombo, u"", 140, 5, 80, 60)
        .Add(ControlKind::kListBox, kList, u"", 140, 30, 80, 60, kSorted | kFixedPitch)
        .Add(ControlKind::kEdit, kNumber, u"", 5, 65, 40, 12, kNumbersOnly)
        .Add(ControlKind::kEdit, kName, u"", 50, 65, 40, 12)
        .Add(ControlKind::kPicture, kPicture, u"", 230, 5, 60, 40)
        .Add(ControlKind::kStatic, kLabel, u"label", 5, 80, 100, 8)
        .Add(ControlKind::kButton, kApply, u"&Apply", 5, 180, 50, 14)
        .Add(ControlKind::kButton, kRemoved, u"Gone", 60, 180, 50, 14)
        .Add(ControlKind::kDefaultButton, 1, u"OK", 180, 180, 50, 14)
        .Add(ControlKind::kButton, 2, u"Cancel", 240, 180, 50, 14);
    return t;
}

// Records every notification; what it does beyond that is up to the test.
struct Recorder : DialogController {
    std::vector<std::string> log;
    std::function<void(Dialog&)> init;
    // By default OK and Cancel end the dialog with their own id, which RunDialog then returns;
    // other commands leave it open.
    std::function<void(Dialog&, int)> command = [](Dialog& d, int id) {
        if (id == 1 || id == 2) d.End(id);
    };
    // What OnEditEnter answers: true means the edit has used up the Enter key, so command 1 does
    // not follow.
    bool take_edit_enter = false;

    void OnInit(Dialog& d) override {
        // Logged before the hook runs, so the entry is there even when the hook throws.
        log.push_back("init");
        if (init) init(d);
    }
    void OnCommand(Dialog& d, int id) override {
        log.push_back("command " + std::to_string(id));
        command(d, id);
    }
    void OnSelectionChanged(Dialog& d, int id) override {
        // Reads the selection back from the dialog, so the log also shows that the control has
        // already changed when the call comes.
        log.push_back("selection " + std::to_string(id) + "=" + std::to_string(d.Selection(id)));
    }
    void OnDoubleClick(Dialog&, int id) override { log.push_back("double " + std::to_string(id)); }
    bool OnEditEnter(Dialog&, int id) override {
        log.push_back("enter " + std::to_string(id));
        return take_edit_enter;
    }
    void OnTrackbar(Dialog&, int id, TrackMove move, int position) override {
        // The move is logged as its enum value, so the expected strings depend on the order of
        // TrackMove: kLineBack is 0, kPageForward 3, kThumb 4, kStart 5 and kEnd 6.
        log.push_back("track " + std::to_string(id) + " " + std::to_string(static_cast<int>(move)) + " " +
                      std::to_string(position));
    }
};

TEST(Dialogs, TheControllerSetsUpAndReadsBackEveryKindOfControl) {
    HeadlessPlatform p;
    Recorder r;
    r.init = [](Dialog& d) {
        d.SetTitle(u"Settings");
        d.SetChecked(kSecondRadio, true);
        d.SetChecked(kCheck, true);
        d.SetTrackRange(kSlider, 0, 255);
        d.SetTrackPage(kSlider, 16);
        d.SetTrackPosition(kSlider, 300);  // kept inside the range
        for (const char16_t* face : {u"IPAGothic", u"IPAMincho", u"Sans"}) d.AddItem(kCombo, face);
        // The prefix is compared without regard to case; "ipam" passes over IPAGothic and finds
        // IPAMincho at index 1.
        EXPECT_EQ(d.SelectByPrefix(kCombo, u"ipam"), 1);
        EXPECT_EQ(d.SelectByPrefix(kCombo, u"Serif"), -1);  // nothing found: selection stays
        // AddItem returns the place where the line landed. In this sorted list "A : 1" goes in at
        // 0 and moves "b : 2" to 1, so "c : 3" gets 2.
        EXPECT_EQ(d.AddItem(kList, u"b : 2"), 0);
        EXPECT_EQ(d.AddItem(kList, u"A : 1"), 0);           // sorted, ASCII case ignored
        EXPECT_EQ(d.AddItem(kList, u"c : 3"), 2);
        d.SetText(kName, U("主人公"));
        d.SetTextLimit(kName, 8);
        d.SetText(kLabel, u"changed");
        d.SetText(kApply, u"&Save");
        d.Enable(kApply, false);
        d.Remove(kRemoved);
        // Two pixels by one at three bytes each, which makes the six bytes given; the handler
        // checks the last one.
        d.SetPicture(kPicture, Image24{2, 1, {1, 2, 3, 4, 5, 6}});
        d.Focus(kName);
    };
    // Runs after the set-up, so it sees what OnInit left behind.
    p.PushDialogHandler([&](HeadlessDialog& d) {
        EXPECT_EQ(d.title(), u"Settings");
        EXPECT_FALSE(d.IsChecked(kFirstRadio));
        EXPECT_TRUE(d.IsChecked(kSecondRadio));
        EXPECT_FALSE(d.IsChecked(kThirdRadio));  // a group may start with nothing checked
        EXPECT_TRUE(d.IsChecked(kCheck));
        EXPECT_EQ(d.TrackPosition(kSlider), 255);
        EXPECT_EQ(d.ItemText(kCombo, d.Selection(kCombo)), u"IPAMincho");
        EXPECT_EQ(d.ItemText(kList, 0), u"A : 1");
        EXPECT_EQ(d.ItemCount(kList), 3);
        EXPECT_EQ(d.Selection(kList), -1);
        EXPECT_EQ(d.GetText(kLabel), u"changed");
        EXPECT_EQ(d.GetText(kApply), u"&Save");
        EXPECT_FALSE(d.IsEnabled(kApply));
        EXPECT_FALSE(d.Exists(kRemoved));
        EXPECT_EQ(d.FocusedControl(), kName);
        ASSERT_NE(d.Picture(kPicture), nullptr);
        EXPECT_EQ(d.Picture(kPicture)->pixels[5], 6);
        // The template gives 60 x 40 in dialog units; the size comes back as 90 x 60, one and a
        // half times that.
        EXPECT_EQ(d.ControlSize(kPicture), (SIZE{90, 60}));
        EXPECT_EQ(d.TextLimit(kName), 8);
        EXPECT_FALSE(d.Click(kApply));    // greyed
        EXPECT_FALSE(d.Click(kRemoved));  // gone
        EXPECT_FALSE(d.Click(kLabel));    // not a button
        EXPECT_TRUE(d.Click(1));
    });
    EXPECT_EQ(p.dialogs().RunDialog(Owner::kMainWindow, Everything(), r), 1);
    // Only the click shows up here: checking, selecting and moving the slider from the set-up send
    // no notifications.
    EXPECT_EQ(r.log, (std::vector<std::string>{"init", "command 1"}));
}

TEST(Dialogs, UserActionsReachTheControllerAsTheToolkitWouldSendThem) {
    HeadlessPlatform p;
    Recorder r;
    r.init = [](Dialog& d) {
        d.SetTrackRange(kSlider, 0, 100);
        d.SetTrackPage(kSlider, 10);
        d.SetTrackPosition(kSlider, 50);
        for (const char16_t* s : {u"one", u"two", u"three"}) d.AddItem(kList, s);
        d.SetTextLimit(kNumber, 3);
    };
    p.PushDialogHandler([&](HeadlessDialog& d) {
        d.Click(kFirstRadio);
        d.Click(kSecondRadio);
        // Checking the second radio button cleared the first, without a command for the one that
        // lost its mark.
        EXPECT_FALSE(d.IsChecked(kFirstRadio));
        d.Click(kFourthRadio);
        EXPECT_TRUE(d.IsChecked(kSecondRadio));  // another group
        d.Click(kCheck);
        EXPECT_TRUE(d.IsChecked(kCheck));
        // From 50, a line back gives 49, a page of 10 forward 59, the thumb at 500 is held to 100,
        // and the start is 0. The log carries these positions.
        d.Track(kSlider, TrackMove::kLineBack);
        d.Track(kSlider, TrackMove::kPageForward);
        d.Track(kSlider, TrackMove::kThumb, 500);
        d.Track(kSlider, TrackMove::kStart);
        d.SelectLine(kList, 1);
        d.SelectLine(kList, 1);  // no change, no notification
        // A double click on another line first selects it, so a selection notification comes
        // before the double one.
        d.DoubleClickLine(kList, 0);
        // Three lines are numbered 0 to 2; a line past the end is refused and leaves no log entry.
        EXPECT_FALSE(d.SelectLine(kList, 3));
        d.Type(kNumber, u"1a2b34");
        EXPECT_EQ(d.GetText(kNumber), u"123");  // digits only, three at most
        d.PressEnter();  // in the edit: offered to the controller, then command 1
    });
    EXPECT_EQ(p.dialogs().RunDialog(Owner::kMainWindow, Everything(), r), 1);
    EXPECT_EQ(r.log, (std::vector<std::string>{
                         "init", "command 10", "command 11", "command 13", "command 20", "track 21 0 49",
                         "track 21 3 59", "track 21 4 100", "track 21 5 0", "selection 23=1", "selection 23=0",
                         "double 23", "enter 24", "command 1"}));
}

TEST(Dialogs, EnterAndEscapeGiveOneAndTwoAlsoWithoutSuchButtons) {
    // There is no button with id 1 or 2 here, so those commands can only come from the keys and
    // the close box.
    DialogTemplate bare{u"Bare", 100, 50, {}};
    bare.Add(ControlKind::kEdit, 5, u"", 5, 5, 50, 12).Add(ControlKind::kButton, 6, u"Other", 5, 20, 40, 14);
    struct Case {
        const char* what;
        std::function<void(HeadlessDialog&)> act;
        bool take_enter;
        std::vector<std::string> log;
    } cases[] = {
        {"escape", [](HeadlessDialog& d) { d.PressEscape(); }, false, {"init", "command 2"}},
        {"close box", [](HeadlessDialog& d) { d.CloseBox(); }, false, {"init", "command 2"}},
        {"enter in the edit", [](HeadlessDialog& d) { d.PressEnter(); }, false, {"init", "enter 5", "command 1"}},
        {"enter taken by the edit", [](HeadlessDialog& d) { d.PressEnter(); d.PressEscape(); }, true,
         {"init", "enter 5", "command 2"}},
        {"enter on a button", [](HeadlessDialog& d) { d.FocusControl(6); d.PressEnter(); d.PressEnter(); }, false,
         {"init", "command 6", "command 6"}},
    };
    for (const Case& c : cases) {
        HeadlessPlatform p;
        Recorder r;
        r.take_edit_enter = c.take_enter;
        p.PushDialogHandler(c.act);
        p.dialogs().RunDialog(Owner::kNone, bare, r);
        std::vector<std::string> log = r.log;
        // Cuts only extra entries at the end. A log that is too short stays so and fails the
        // comparison.
        if (log.size() > c.log.size()) log.resize(c.log.size());  // the closing that follows
        EXPECT_EQ(log, c.log) << c.what;
    }
}

TEST(Dialogs, NestedDialogsOwnTheirBoxesAndExceptionsComeOutOfTheModalCall) {
    HeadlessPlatform p;
    DialogTemplate inner{u"Inner", 100, 50, {}};
    inner.Add(ControlKind::kListBox, 7, u"", 5, 5, 90, 30, kSorted);
    Recorder inner_controller;
    inner_controller.command = [&](Dialog& d, int id) {
        if (id == 1) {
            // The box is opened from inside the inner dialog, and must be recorded as owned by a
            // dialog.
            EXPECT_EQ(d.MessageBox({u"inner box", u"Inner"}), Answer::kOk);
            // Leaves through the inner RunDialog, then through the outer controller's command, and
            // reaches the test from the outer RunDialog.
            throw MakeException(u"test", 1, kExceptionError, u"database error");
        }
    };
    Recorder outer;
    int inner_result = 0;
    outer.command = [&](Dialog& d, int id) {
        if (id == kApply) inner_result = d.RunDialog(inner, inner_controller);  // throws through here
        if (id == 2) d.End(2);
    };
    // The first handler goes to the outer dialog; its click on kApply opens the inner one, which
    // takes the second handler.
    p.PushDialogHandler([&](HeadlessDialog& d) {
        EXPECT_EQ(p.openDialogs().size(), 1u);
        // The exception does not come out of this call: the handler goes on and finds its dialog
        // closed.
        d.Click(kApply);
        EXPECT_FALSE(d.open());  // the exception ended the outer dialog too
    });
    p.PushDialogHandler([&](HeadlessDialog& d) {
        EXPECT_EQ(p.openDialogs().size(), 2u);
        EXPECT_EQ(d.title(), u"Inner");
        // The inner dialog has only a list box, so Enter goes straight to command 1.
        d.PressEnter();
    });
    try {
        p.dialogs().RunDialog(Owner::kMainWindow, Everything(), outer);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionHandle& e) {
        EXPECT_EQ(e.message_view(), u"database error");
    }
    // The exception prevented the assignment, so the starting value is still there.
    EXPECT_EQ(inner_result, 0);
    EXPECT_TRUE(p.openDialogs().empty());
    ASSERT_EQ(p.messageBoxes().size(), 1u);
    EXPECT_TRUE(p.messageBoxes()[0].ownedByDialog);

    // An exception from the set-up ends the dialog before any step.
    Recorder failing;
    failing.init = [](Dialog&) { throw std::runtime_error("no font list"); };
    p.PushDialogHandler([](HeadlessDialog&) { ADD_FAILURE() << "the dialog ran"; });
    EXPECT_THROW(p.dialogs().RunDialog(Owner::kNone, inner, failing), std::runtime_error);
}

TEST(Dialogs, ScriptStepsDriveDialogsAndADialogWithoutStepsIsClosed) {
    HeadlessPlatform p;
    // The steps name controls by id: 25 is the name edit, 23 the list and 21 the slider. An
    // unknown id is passed over and the next step still runs.
    ScriptParseResult s = ParseScript(
        "0 dialog type 25 Alice\n"
        "0 dialog select 23 1\n"
        "0 dialog track 21 end\n"
        "0 dialog click 99\n"  // no such control: nothing happens
        "0 dialog enter\n",
        "");
    ASSERT_TRUE(s.ok) << s.error;
    p.LoadScript(s.entries);
    Recorder r;
    std::u16string name;
    r.init = [](Dialog& d) {
        d.AddItem(kList, u"x");
        d.AddItem(kList, u"y");
        d.Focus(kList);
    };
    r.command = [&](Dialog& d, int id) {
        // The text is read while the dialog is still open, then the dialog ends with the id of the
        // command.
        name = d.GetText(kName);
        d.End(id);
    };
    EXPECT_EQ(p.dialogs().RunDialog(Owner::kMainWindow, Everything(), r), 1);
    EXPECT_EQ(name, u"Alice");
    // The slider's range is not set in this test, and its end is at 100. Enter gives command 1
    // with no "enter" entry, as the focus is not in an edit then.
    EXPECT_EQ(r.log, (std::vector<std::string>{"init", "selection 23=1", "track 21 6 100", "command 1"}));

    // Nothing scripted: the close box; a dialog that ignores it ends with -1.
    Recorder plain;
    EXPECT_EQ(p.dialogs().RunDialog(Owner::kMainWindow, Everything(), plain), 2);
    Recorder stubborn;
    // Ignoring the close command must not keep the modal call waiting forever, so it returns -1,
    // which no button of this template gives.
    stubborn.command = [](Dialog&, int) {};
    EXPECT_EQ(p.dialogs().RunDialog(Owner::kMainWindow, Everything(), stubborn), -1);
    EXPECT_EQ(stubborn.log, (std::vector<std::string>{"init", "command 2"}));
}

TEST(Dialogs, TrackbarMovesStayInTheRange) {
    // The thumb value counts for kThumb alone; the other moves start at the from position.
    struct Row {
        TrackMove move;
        int from, thumb, expected;
    } rows[] = {
        {TrackMove::kLineBack, 0, 0, 0},      {TrackMove::kLineForward, 255, 0, 255},
        {TrackMove::kPageBack, 10, 0, 0},     {TrackMove::kPageForward, 250, 0, 255},
        {TrackMove::kPageForward, 10, 0, 26}, {TrackMove::kThumb, 10, -5, 0},
        {TrackMove::kStart, 100, 0, 0},       {TrackMove::kEnd, 100, 0, 255},
    };
    // With the range 0 to 255 and a page of 16, a page back from 10 would be -6 and gives 0, a
    // page forward from 250 would be 266 and gives 255, and from 10 it gives 26.
    for (const Row& r : rows) EXPECT_EQ(ApplyTrackMove(r.move, r.from, r.thumb, 0, 255, 16), r.expected);
}

}  // namespace
}  // namespace nesu::platform
