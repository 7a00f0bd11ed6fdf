// The debug window and its lists, opened through the menu command over a
// running game and over a compiled script, driven through the headless
// dialog steps and answers: what it shows, the boxes it answers with, the
// variables it changes and the jump it asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "script/dialogs/variable_list_dialog.h"
#include "script/textscript/command_kind.h"
#include "tests/script/dialogs/dialog_session_fixture.h"

namespace nesu::test {
namespace {

using platform::Answer;
using platform::MessageButtons;
using TextScript::ScriptVariables;

// The page fields of the window, in its order.
constexpr int kPageFields[] = {IDC_DEBUG_LINE,     IDC_DEBUG_PAGE_CHR, IDC_DEBUG_PAGE_GRP, IDC_DEBUG_PAGE_CHL,
                               IDC_DEBUG_PAGE_WAV, IDC_DEBUG_PAGE_S1,  IDC_DEBUG_PAGE_S2};

// Reads the fields in the order of kPageFields, so the line number comes first and the six page
// records follow. UTF-8 lets a failed comparison print readable text.
std::vector<std::string> PageFields(const HeadlessDialog& d) {
    std::vector<std::string> out;
    for (int id : kPageFields) out.push_back(Utf16ToUtf8(d.GetText(id)));
    return out;
}

// Keeps the order of the list box, so comparing the result checks the sorting too. The variable
// list and the scene list are both read through this one list id.
std::vector<std::string> Lines(const HeadlessDialog& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.ItemCount(IDC_LIST_LINES); ++i) out.push_back(Utf16ToUtf8(d.ItemText(IDC_LIST_LINES, i)));
    return out;
}

// Clears the whole record first, so a shorter name is followed by zeros and nothing stays from an
// earlier call. The copy is cut at the field's size and adds no terminator: a text that fills the
// field leaves none.
void SetRecord(PageStateRecord r, uint8_t kind, std::string_view cp932 = {}) {
    PageState[r] = PAGESTATE{};
    PageState[r].kind = kind;
    std::memcpy(PageState[r].name, cp932.data(), std::min(cp932.size(), sizeof PageState[r].name));
}

// A box shown by the window: its text, caption and buttons.
struct BoxSeen {
    std::string text;
    std::string caption;
    MessageButtons buttons = MessageButtons::kOk;
    bool operator==(const BoxSeen&) const = default;
};
// gtest finds this by the argument's type and prints a readable box when a comparison fails. The
// buttons appear as their enum number.
std::ostream& operator<<(std::ostream& out, const BoxSeen& b) {
    return out << '"' << b.text << "\" \"" << b.caption << "\" " << static_cast<int>(b.buttons);
}

// Works in two ways. Most tests fill group_ through Compiled and call ShowDebugWindow directly,
// with no game running; the others use UseScript and Play, where the menu command opens the window
// inside a frame. In both, looks must be queued with Then before the call that opens the window.
class DebugWindowTest : public DialogSessionTest {
protected:
    void TearDown() override {
        // CurrentSession may point at group_, a member of this fixture, so it is cleared before
        // the base tears down and before group_ is destroyed.
        CurrentSession = nullptr;
        DialogSessionTest::TearDown();
    }

    // A compiled script as the session that is running, stopped at its
    // node `current` (0 the first; -1 before any command).
    void Compiled(const std::string& utf8, int current) {
        const std::string bytes = Sjis(utf8);
        group_.Compile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), u"_start.txt");
        TextScript::ScriptStateNode* node = group_.GetFirst();
        // Follows the list `current` times from the first node: 0 stays on the first, 1 moves to
        // the second. Running past the end stops at null, which leaves no current node.
        for (int i = 0; node && i < current; ++i) node = node->GetNext();
        group_.m_pCurrentNode = current < 0 ? nullptr : node;
        CurrentSession = &group_;
    }

    // The boxes shown since the last call, owned by the window.
    std::vector<BoxSeen> NewBoxes() {
        // boxes_seen_ is a cursor into the platform's growing record of boxes, so each box is
        // returned once and a second call in a row gives an empty list. Tests also call it just to
        // skip boxes they don't compare.
        std::vector<BoxSeen> out;
        for (; boxes_seen_ < Boxes().size(); ++boxes_seen_) {
            const platform::MessageBoxRecord& r = Boxes()[boxes_seen_];
            EXPECT_TRUE(r.ownedByDialog) << Utf16ToUtf8(r.box.text);
            out.push_back({Utf16ToUtf8(r.box.text), Utf16ToUtf8(r.box.caption), r.box.buttons});
        }
        return out;
    }

    ScriptStateGroup_App group_;
    size_t boxes_seen_ = 0;
};

const BoxSeen kNoName{"変数名を入力してください", "エラー", MessageButtons::kOk};

TEST_F(DebugWindowTest, OverARunningGameItShowsTheLineAndThePageAsTheyStoodAtOpening) {
    // The message is the fourth line, hence the "4" below. The `.S1B` sound is shown with
    // "(Loop)", while the `.S2A` sound leaves its field at dashes.
    UseScript(".WAV MUSIC\n.S1B LOOP\n.S2A ONCE\nあいうえおかきくけこ\n.DOF\n");
    ChooseAtEachMessage(kVariablesCommand);
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(d.title(), U("デバッグウィンドウ"));
        EXPECT_EQ(PageFields(d), (Strings{"4", "-----", "Black", "-----", "MUSIC", "LOOP (Loop)", "-----"}));
        d.PressEscape();
        // Escape ends the window with -1, against 0 when a jump was accepted.
        EXPECT_EQ(d.result(), -1);
    });
    Play();
    EXPECT_EQ(dialogs_run, 1);
    // DOF and RETURN after the message show that the script ran on to its end once the window was
    // closed.
    EXPECT_EQ(Order(), (Strings{"WAV MUSIC", "S1B LOOP", "S2A ONCE", "MESSAGE あいうえおかきくけこ", "DOF", "RETURN"}));
}

TEST_F(DebugWindowTest, ThePageRecordsShowByTheirKinds) {
    Compiled("あ\n.DOF\n", 0);
    struct Case {
        uint8_t base;
        const char* base_name;
        uint8_t chl, bgm, se1, se2;
        Strings shown;  // .CHR, .GRP, .CHL, .WAV, .S1, .S2
    } cases[] = {
        {0, "", 0, 0, 0, 0, {"-----", "Black", "-----", "-----", "-----", "-----"}},
        {1, "", 1, 1, 1, 2, {"-----", "White", "CHL_NAME", "BGM_NAME", "-----", "SE2_NAME (Loop)"}},
        {2, "BGA0000", 0, 1, 2, 1, {"-----", "BGA0000", "-----", "BGM_NAME", "SE1_NAME (Loop)", "-----"}},
        {3, "ＣＨＡ０１０１", 1, 0, 2, 2,
         {"ＣＨＡ０１０１", "-----", "CHL_NAME", "-----", "SE1_NAME (Loop)", "SE2_NAME (Loop)"}},
    };
    // Each round sets all five records, so no row depends on the one before. Names are stored even
    // where the kind is 0, which shows that the kind decides what appears. For the base record,
    // kind 0 gives Black, 1 gives White, 2 puts the name in the .GRP field and 3 puts it in the
    // .CHR field.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.base));
        SetRecord(PAGE_BASE, c.base, Sjis(c.base_name));
        SetRecord(PAGE_CHL, c.chl, "CHL_NAME");
        SetRecord(PAGE_BGM, c.bgm, "BGM_NAME");
        SetRecord(PAGE_SE1, c.se1, "SE1_NAME");
        SetRecord(PAGE_SE2, c.se2, "SE2_NAME");
        Then([&](HeadlessDialog& d) {
            Strings expected{"1"};
            expected.insert(expected.end(), c.shown.begin(), c.shown.end());
            EXPECT_EQ(PageFields(d), expected);
            d.Click(2);
        });
        ShowDebugWindow();
    }
    // A record without its terminator (as a damaged save may hold) shows
    // its 31 bytes.
    SetRecord(PAGE_BGM, 1, std::string(31, 'M'));
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(d.GetText(IDC_DEBUG_PAGE_WAV), std::u16string(31, u'M'));
        d.Click(2);
    });
    ShowDebugWindow();
}

TEST_F(DebugWindowTest, BeforeAnyCommandItShowsLineZeroAndNoPageAndWithoutASessionOrTheOptionNothing) {
    // A record with a name is set on purpose: the .WAV field must still be empty when no command
    // has run.
    SetRecord(PAGE_BGM, 1, "MUSIC");
    Compiled("あ\n", -1);
    bool opened = false;
    // Queued once for three calls. The first two must open nothing; if one did, it would take this
    // look and set `opened` too early.
    Then([&](HeadlessDialog& d) {
        opened = true;
        EXPECT_EQ(PageFields(d), (Strings{"0", "", "", "", "", "", ""}));
        d.Click(2);
    });
    DebugOption = 0;
    ShowDebugWindow();
    EXPECT_FALSE(opened) << "only with the debug option";
    // The fixture sets the option to 1; with 2 the window opens as well, as the last call shows.
    DebugOption = 2;
    CurrentSession = nullptr;
    ShowDebugWindow();
    EXPECT_FALSE(opened) << "only while a session runs";
    CurrentSession = &group_;
    ShowDebugWindow();
    EXPECT_TRUE(opened);
}

TEST_F(DebugWindowTest, ShowChangeAndAddAVariable) {
    Compiled("あ\n", 0);
    ScriptVariables.Set(u"flag", 5);
    Then([&](HeadlessDialog& d) {
        d.Click(IDC_DEBUG_VAR_SHOW);
        EXPECT_EQ(NewBoxes(), std::vector<BoxSeen>{kNoName});
        d.Type(IDC_DEBUG_VAR_NAME, u"NOTHING");
        d.Click(IDC_DEBUG_VAR_SHOW);
        EXPECT_EQ(NewBoxes(), (std::vector<BoxSeen>{{"変数がありません", "エラー", MessageButtons::kOk}}));
        d.Type(IDC_DEBUG_VAR_NAME, u"FLAG");  // names are found ignoring case
        d.Click(IDC_DEBUG_VAR_SHOW);
        EXPECT_EQ(d.GetText(IDC_DEBUG_VAR_VALUE), u"5");
        EXPECT_TRUE(NewBoxes().empty());

        d.Type(IDC_DEBUG_VAR_VALUE, u"12");
        d.Click(IDC_DEBUG_VAR_CHANGE);
        EXPECT_EQ(NewBoxes(), (std::vector<BoxSeen>{{"変更しました", "変数", MessageButtons::kOk}}));
        EXPECT_EQ(ScriptVariables.Find(0, u"flag")->value, 12);
        // The edit holds "FLAG", but changing the value keeps the name as it was first stored.
        EXPECT_EQ(ScriptVariables.Find(0, u"flag")->name, u"flag");

        // The name field still holds "FLAG", so the only thing missing is the number. The next
        // step turns this round: a number without a name.
        d.Type(IDC_DEBUG_VAR_VALUE, u"");
        d.Click(IDC_DEBUG_VAR_CHANGE);
        EXPECT_EQ(NewBoxes(), (std::vector<BoxSeen>{{"数値を入力してください", "エラー", MessageButtons::kOk}}));
        d.Type(IDC_DEBUG_VAR_NAME, u"");
        d.Type(IDC_DEBUG_VAR_VALUE, u"3");
        d.Click(IDC_DEBUG_VAR_CHANGE);
        EXPECT_EQ(NewBoxes(), std::vector<BoxSeen>{kNoName});

        // A new name: No changes nothing, Yes adds it with the typed number.
        const BoxSeen add{"変数がありません。新たに現在の数値で追加しますか？", "エラー", MessageButtons::kYesNo};
        d.Type(IDC_DEBUG_VAR_NAME, u"NewVar");
        d.Type(IDC_DEBUG_VAR_VALUE, u"7");
        // The answer has to be queued before the click, because the question is asked and answered
        // while the click is being handled.
        platform_.PushAnswer(Answer::kNo);
        d.Click(IDC_DEBUG_VAR_CHANGE);
        EXPECT_EQ(NewBoxes(), std::vector<BoxSeen>{add});
        EXPECT_EQ(ScriptVariables.Find(0, u"NEWVAR"), nullptr);
        platform_.PushAnswer(Answer::kYes);
        d.Click(IDC_DEBUG_VAR_CHANGE);
        // Two boxes come from the one click: the question first, then the notice that the change
        // was made.
        EXPECT_EQ(NewBoxes(), (std::vector<BoxSeen>{add, {"変更しました", "変数", MessageButtons::kOk}}));
        ASSERT_NE(ScriptVariables.Find(0, u"NEWVAR"), nullptr);
        EXPECT_EQ(ScriptVariables.Find(0, u"NEWVAR")->value, 7);
        EXPECT_EQ(ScriptVariables.Find(0, u"NEWVAR")->name, u"NewVar");

        // The value edit takes digits only; a pasted text that is no
        // number stores 0.
        d.Type(IDC_DEBUG_VAR_VALUE, u"abc");
        EXPECT_EQ(d.GetText(IDC_DEBUG_VAR_VALUE), u"");
        // SetText puts the text in directly, as a paste would, while Type goes through the digit
        // filter that left the field empty just above.
        d.SetText(IDC_DEBUG_VAR_VALUE, u"abc");
        d.Click(IDC_DEBUG_VAR_CHANGE);
        EXPECT_EQ(ScriptVariables.Find(0, u"NEWVAR")->value, 0);
        NewBoxes();
        EXPECT_TRUE(d.open());
        d.Click(2);
    });
    ShowDebugWindow();
    // Only flag and NewVar exist at the end: showing NOTHING, answering No and looking up names in
    // another case added no entries.
    EXPECT_EQ(ScriptVariables.size(), 2u);
}

// Blanks and tabs in front are skipped, one sign is taken and reading stops at the first character
// that is no digit: "\t+42x7" gives 42, and "- 5" gives 0 because a blank follows the sign. Larger
// values keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1, and 2147483648 is 2^31 and
// gives the smallest int32_t.
TEST(DebugWindowNumbers, ATypedValueReadsAsADecimalNumberWrappingIn32Bits) {
    struct Case {
        const char16_t* text;
        int32_t value;
    } cases[] = {
        {u"12", 12},          {u"abc", 0},           {u"", 0},
        {u"  -5", -5},        {u"\t+42x7", 42},      {u"- 5", 0},
        {u"007", 7},          {u"2147483647", 2147483647},
        {u"2147483648", -2147483647 - 1},            {u"4294967297", 1},
        {u"-2147483648", -2147483647 - 1},           {u"99999999999999999999", 1661992959},
        {u"１２", 0},  // full-width digits are no digits
    };
    for (const Case& c : cases) EXPECT_EQ(ReadTypedNumber(c.text), c.value) << Utf16ToUtf8(c.text);
}

TEST_F(DebugWindowTest, AJumpIsAskedForOnlyForALabelTheScriptCanJumpTo) {
    // NOPAGE comes straight after a message line, while the empty line before KNOWN is its page
    // break. That difference alone makes one label refused and the other accepted.
    Compiled(
        "あ\n"
        ".LAB NOPAGE\n"
        "い\n"
        "\n"
        ".LAB KNOWN\n"
        "う\n",
        0);
    Then([&](HeadlessDialog& d) {
        d.Click(IDC_DEBUG_JUMP);
        EXPECT_EQ(NewBoxes(), (std::vector<BoxSeen>{{"ラベル名を入力してください", "エラー", MessageButtons::kOk}}));
        d.Type(IDC_DEBUG_LABEL, u"UNKNOWN");
        d.Click(IDC_DEBUG_JUMP);
        EXPECT_EQ(NewBoxes(), (std::vector<BoxSeen>{{"指定したラベルがありません", "エラー", MessageButtons::kOk}}));
        // A label without a page break in front: the script error's text.
        d.Type(IDC_DEBUG_LABEL, u"NOPAGE");
        d.Click(IDC_DEBUG_JUMP);
        EXPECT_EQ(NewBoxes(),
                  (std::vector<BoxSeen>{{"ラベルの直前にページ区切りがありません", "エラー", MessageButtons::kOk}}));
        EXPECT_TRUE(d.open());
        // None of the three refused tries may leave a jump behind.
        EXPECT_EQ(group_.jumpFlag, 0);
        d.Type(IDC_DEBUG_LABEL, u"known");
        d.Click(IDC_DEBUG_JUMP);
        EXPECT_FALSE(d.open());
        EXPECT_EQ(d.result(), 0);
    });
    ShowDebugWindow();
    EXPECT_EQ(group_.jumpFlag, 1);
    // The label is stored as it was typed, in lower case, although the script spells it KNOWN.
    EXPECT_EQ(std::u16string(group_.jumpLabel), u"known");
}

TEST_F(DebugWindowTest, AJumpChosenWhileThePageWaitsIsMadeWhenThePageTurns) {
    // The variables item is greyed but while the game waits for the reader.
    platform::Menu menu({platform::MenuEntry::Popup(u"デバッグ", {platform::MenuEntry::Item(kVariablesCommand, u"変数表示")})});
    menu.Enable(kVariablesCommand, false);
    MainMenu = &menu;
    platform_.window().SetMenu(&menu);
    ConfigData.fastDraw = 1;
    UseScript(".GRP BGA0000\nあいうえお\n\nかきく\n\n.LAB KNOWN\nさしす\n", {{"BGA0000.png", SolidPng(8, 8, kRedPng)}});
    std::vector<uint32_t> screen;  // the screen's picture at (2, 2)
    // With the automatic reader off, the page turns by the key scheduled below, after the window
    // has been used.
    reader_turns_pages = false;
    at_node = [&](const ScriptStateNode& node) {
        // The item is still greyed here, so this choice must open nothing; dialogs_run being 1 at
        // the end checks that.
        if (node.m_nKind == TextScript::MESSAGE) Choose(kVariablesCommand);
        // In the page's wait the player opens the window, then turns the page.
        if (node.m_nKind == TextScript::PAGE && MessageShown)
            Schedule("1 command 40013\n3 key-down 0x1C\n4 key-up 0x1C\n");
        // The mask drops the top byte and leaves the colour. This is the second sample, taken when
        // the script reaches the label.
        if (node.m_nKind == TextScript::LAB) screen.push_back(PixelOf(*ScreenSprite->GetSurface(), 2, 2) & 0xFFFFFF);
    };
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(Order().back(), "PAGE") << "opened in the first page's wait";
        EXPECT_EQ(d.GetText(IDC_DEBUG_LINE), u"3");
        EXPECT_EQ(d.GetText(IDC_DEBUG_PAGE_GRP), u"BGA0000");
        d.Type(IDC_DEBUG_LABEL, u"known");
        d.Click(IDC_DEBUG_JUMP);
        EXPECT_EQ(CurrentSession->jumpFlag, 1);
        // First sample, taken with the jump already asked for: the picture must still be red,
        // since nothing moves before the page turns.
        screen.push_back(PixelOf(*ScreenSprite->GetSurface(), 2, 2) & 0xFFFFFF);
    });
    EXPECT_EQ(Play(), kSessionLeave);
    // `menu` is a local of this test, so the window has to let go of it before it is destroyed.
    platform_.window().SetMenu(nullptr);
    EXPECT_EQ(dialogs_run, 1) << "the choices while the message printed were greyed";
    EXPECT_EQ(Order(), (Strings{"GRP BGA0000", "MESSAGE あいうえお", "PAGE", "PAGE", "LAB KNOWN", "MESSAGE さしす",
                                "RETURN"}));
    // The picture stays until the reader turns the page; the jump shows black.
    EXPECT_EQ(screen, (std::vector<uint32_t>{0xFF0000, 0}));
}

TEST_F(DebugWindowTest, TheListsShowEveryVariableAndEveryUnlockedSceneAsSortedLines) {
    Compiled("あ\n", 0);
    // The names are added out of order and in mixed case, so the sorting below can't come from the
    // order of insertion.
    ScriptVariables.Set(u"X", 1);
    ScriptVariables.Set(u"a", -3);
    ScriptVariables.Set(u"B", 22);
    ScriptVariables.Set(u"LONGNAME12", 4);
    ScriptVariables.Set(u"旗", 2147483647);
    auto* text = new TextScript::Variable(TextScript::kVariableText, TextScript::HashName(u"T"), u"T");
    text->text = new char16_t[3]{u'h', u'i', 0};
    ScriptVariables.Insert(text);
    group_.AddSceneName(u"scene_b");
    group_.AddSceneName(u"SCENE_A");
    group_.AddSceneName(u"SCENE_C");
    // Looks are taken in the order they are queued. This click opens the variable list inside it,
    // so the next look sees that list; once it closes, the look after that gets the debug window
    // again. The scene list works the same way.
    Then([&](HeadlessDialog& d) { d.Click(IDC_DEBUG_VAR_LIST); });
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(d.title(), U("変数一覧"));
        // Names are padded on the left to eight characters and the finished lines are sorted
        // ignoring case. LONGNAME12 is longer and gets no padding, so it comes last: the others
        // start with a blank, which sorts before a letter.
        EXPECT_EQ(Lines(d), (Strings{"       a : -3", "       B : 22", "       T : \"hi\"", "       X : 1",
                                     "       旗 : 2147483647", "LONGNAME12 : 4"}));
        d.Click(1);
    });
    Then([&](HeadlessDialog& d) {
        EXPECT_TRUE(d.open()) << "back in the debug window";
        d.Click(IDC_DEBUG_SCENE_LIST);
    });
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(d.title(), U("シーン再生フラグ一覧"));
        // The scene added as "scene_b" appears in capitals.
        EXPECT_EQ(Lines(d), (Strings{"SCENE_A", "SCENE_B", "SCENE_C"}));
        d.PressEscape();
        EXPECT_EQ(d.result(), 0);
    });
    Then([&](HeadlessDialog& d) { d.Click(2); });
    ShowDebugWindow();
}

}  // namespace
}  // namespace nesu::test
