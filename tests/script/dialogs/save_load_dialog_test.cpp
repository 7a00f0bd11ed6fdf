// The save/load dialog driven the way a player drives it, through the
// headless backend's dialog steps and answers: the list lines as exact
// strings, both modes, confirmations, comment rewrite, delete, damaged
// slots and a save file that cannot be written or read.
#include "script/dialogs/save_load_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lib/format.h"
#include "platform/headless/script.h"
#include "script/play/script_state_app.h"
#include "script/saves/save_slots.h"
#include "tests/script/saves/slot_test_support.h"

namespace nesu {
namespace {

using platform::HeadlessDialog;
using platform::MessageButtons;
using platform::MessageIcon;
using test::ReadOnlyFile;
using test::ScreenPicture;
using test::Sjis;
using test::U;

// Runs the save/load dialog against stored slots and compares its lines, boxes and stored data
// with what a player's actions should give. Steps and looks are queued before RunSaveLoadDialog is
// called; the call then takes them in order and returns the index of the chosen line, or -1 when
// nothing was chosen. Lines, selections, results and CommonData.lastSlot count from 0, slot
// numbers from 1, so index 2 is slot 3. In the step texts 1021 is the list, 1023 the comment edit,
// 1024 the rewrite button and 1025 the delete button; 1 is OK and 2 closes the dialog.
constexpr char kNow[] = "2009/04/01 12:34:56";  // the headless clock's local time

// The line of a saved slot: lead, number, time, the comment padded to 30
// columns by its CP932 bytes, a blank.
std::u16string SavedLine(char lead, int number, const char* time, const char* comment) {
    const std::string sjis = Sjis(comment);
    std::u16string line = Format(u"%c%02d ", lead, number) + U(time) + u" " + U(comment);
    // The test has to come before the subtraction, which is unsigned: a comment of 32 bytes would
    // wrap round to a huge count instead of giving -2.
    if (sjis.size() < 30) line.append(30 - sjis.size(), u' ');
    return line + u" ";
}
std::u16string EmptyLine(char lead, int number) {
    return Format(u"%c%02d ----/--/-- --:--:-- --------------------------------", lead, number);
}

// Takes the lines in list order, so element i of the result belongs to slot i + 1.
std::vector<std::u16string> Lines(const HeadlessDialog& d) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < d.ItemCount(IDC_SLOT_LIST); ++i) lines.push_back(d.ItemText(IDC_SLOT_LIST, i));
    return lines;
}

// The bytes blue, green, red of a preview pixel.
std::vector<uint8_t> PreviewPixel(const HeadlessDialog& d, int x, int y) {
    const platform::Image24* image = d.Picture(IDC_SLOT_PREVIEW);
    // An empty result equals none of the expected colours, so a missing or too small picture fails
    // the comparison instead of reading outside the pixels. The lower bounds are not tested: x and
    // y must not be negative.
    if (image == nullptr || x >= image->width || y >= image->height) return {};
    // Rows follow each other from the top without padding, three bytes to a pixel. In a picture
    // 160 wide, pixel (5, 2) starts at (2 * 160 + 5) * 3 = 975.
    const size_t at = (static_cast<size_t>(y) * image->width + x) * 3;
    return {image->pixels[at], image->pixels[at + 1], image->pixels[at + 2]};
}
const std::vector<uint8_t> kGrey{0x80, 0x80, 0x80};
// Lowest byte first, to match the order PreviewPixel returns: 0x112233 becomes 0x33, 0x22, 0x11.
std::vector<uint8_t> Bgr(uint32_t rgb) {
    return {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16)};
}

// A Yes/No question with the question icon, shown by the dialog.
void ExpectQuestion(const platform::MessageBoxRecord& shown, const char* text, const char* caption) {
    EXPECT_EQ(shown.box.text, U(text));
    EXPECT_EQ(shown.box.caption, U(caption));
    EXPECT_EQ(shown.box.buttons, MessageButtons::kYesNo);
    EXPECT_EQ(shown.box.icon, MessageIcon::kQuestion);
    EXPECT_TRUE(shown.ownedByDialog);
}

// Adds to the slot fixture the means to queue a player's actions and checks, and to notice when
// some of them never ran.
class SaveLoadDialogTest : public test::SlotTest {
protected:
    // Queues headless script lines (dialog steps and answers) for the dialogs to come.
    void Steps(std::string_view text) {
        platform::ScriptParseResult parsed = platform::ParseScript(text, "");
        ASSERT_TRUE(parsed.ok) << parsed.error;
        platform_.LoadScript(std::move(parsed.entries));
    }
    // Queues a look at the dialog as it then stands (it may act, too).
    void Then(std::function<void(HeadlessDialog&)> look) {
        ++looks_queued_;
        platform_.PushDialogHandler([this, look = std::move(look)](HeadlessDialog& d) {
            ++looks_run_;
            look(d);
        });
    }
    void TearDown() override {
        // Without this count a dialog that closed too early would skip the remaining looks, and
        // the test would pass with its checks never made.
        EXPECT_EQ(looks_run_, looks_queued_) << "a dialog ended before every look at it was taken";
        SlotTest::TearDown();
    }

    // A slot saved the game's way, with a comment.
    void Saved(int number, const char* comment) { ASSERT_TRUE(SaveSlot(number, U(comment))); }

    int looks_queued_ = 0;
    int looks_run_ = 0;
};

TEST(SaveSlotLine, FormatsBothFormsWithTheCommentPaddedByItsBytes) {
    SLOTSUMMARY s{};
    // The third number is the day of the week and the last the milliseconds; neither appears in
    // the line, which reads 2009/04/01 12:34:56.
    s.time = {2009, 4, 3, 1, 12, 34, 56, 789};
    const auto with = [&](std::string_view comment) {
        // The summary is reused from call to call, so the field is cleared first; otherwise a
        // short comment would be followed by the tail of the one before.
        std::memset(s.comment, 0, sizeof s.comment);
        // A comment as long as the field fills it to the last byte and leaves no NUL, which is the
        // state one of the cases below needs.
        std::memcpy(s.comment, comment.data(), std::min(comment.size(), sizeof s.comment));
        return FormatSlotLine(3, false, &s);
    };
    // Three bytes are padded to 30 with 27 blanks, and the closing blank makes 28.
    EXPECT_EQ(with("abc"), U(" 03 2009/04/01 12:34:56 abc") + std::u16string(28, u' '));
    // Eight double-byte characters take 16 bytes, leaving 14 blanks and the closing one.
    EXPECT_EQ(with(Sjis("日本語のコメント")), U(" 03 2009/04/01 12:34:56 日本語のコメント") + std::u16string(15, u' '));
    // Half-width katakana take one byte each in CP932, so these three pad like "abc", not like
    // "テスト".
    EXPECT_EQ(with(Sjis("ｱｲｳ")), U(" 03 2009/04/01 12:34:56 ｱｲｳ") + std::u16string(28, u' '));
    EXPECT_EQ(with(Sjis("ああああああああああああああああ")),  // 32 bytes: no padding
              U(" 03 2009/04/01 12:34:56 ああああああああああああああああ "));
    // A stored comment without its NUL is read to the end of its field.
    EXPECT_EQ(with("abcdefghijklmnopqrstuvwxyz0123456789"),
              U(" 03 2009/04/01 12:34:56 abcdefghijklmnopqrstuvwxyz0123456789 "));
    // Time fields out of range keep to their widths.
    s.time = {65535, 13, 0, 65535, 100, 60, 65535, 0};
    // A value is cut to the largest its width can show, not to a valid date: 65535 becomes 9999 or
    // 99 and hour 100 becomes 99, while month 13 and minute 60 fit two digits and stay.
    EXPECT_EQ(with(""), U(" 03 9999/13/99 99:60:99 ") + std::u16string(31, u' '));
    s.time = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(FormatSlotLine(99, true, &s), U(">99 0000/00/00 00:00:00 ") + std::u16string(31, u' '));

    // A null summary stands for an empty slot and gives the dashed form; the mark in front does
    // not depend on whether the slot is filled.
    EXPECT_EQ(FormatSlotLine(7, true, nullptr), U(">07 ----/--/-- --:--:-- --------------------------------"));
    EXPECT_EQ(FormatSlotLine(12, false, nullptr), U(" 12 ----/--/-- --:--:-- --------------------------------"));
    EXPECT_EQ(FormatDamagedSlotLine(5, false), U(" 05 ****/**/** **:**:** データが壊れています"));
}

TEST_F(SaveLoadDialogTest, WithNoSaveEveryLineIsEmptyAndNothingIsSelected) {
    CommonData.lastSlot = 150;  // a stored index outside the list marks and selects nothing
    for (int mode : {kLoadMode, kSaveMode}) {
        SCOPED_TRACE(mode);
        // The handler captures the loop's mode by reference, which works because the dialog runs
        // and takes it within the same pass.
        Then([&](HeadlessDialog& d) {
            EXPECT_EQ(d.title(), mode == kLoadMode ? U("ロード") : U("セーブ"));
            std::vector<std::u16string> expected;
            for (int n = 1; n <= 99; ++n) expected.push_back(EmptyLine(' ', n));
            EXPECT_EQ(Lines(d), expected);
            EXPECT_EQ(d.Selection(IDC_SLOT_LIST), -1);
            EXPECT_EQ(d.FocusedControl(), IDC_SLOT_LIST);
            // The edit's limit is in characters, while the stored comment is limited in bytes, so
            // a text the edit accepts may still be shortened when it is saved.
            EXPECT_EQ(d.TextLimit(IDC_SLOT_COMMENT), 32);
            EXPECT_EQ(d.Exists(IDC_SLOT_REWRITE), mode == kLoadMode);
            EXPECT_EQ(d.GetText(1), mode == kLoadMode ? U("&OK") : U("セーブ"));
            // With nothing selected the preview is still a picture of the control's full size, all
            // grey, and not a missing one.
            const platform::Image24* preview = d.Picture(IDC_SLOT_PREVIEW);
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(preview->width, d.ControlSize(IDC_SLOT_PREVIEW).cx);
            EXPECT_EQ(preview->height, d.ControlSize(IDC_SLOT_PREVIEW).cy);
            EXPECT_EQ(preview->pixels, std::vector<uint8_t>(preview->pixels.size(), 0x80));
            // Without a selection OK, "修正" and "削除(&D)" do nothing.
            d.Click(1);
            // This button does not exist in save mode, as checked above; the click is made there
            // as well and must change nothing.
            d.Click(IDC_SLOT_REWRITE);
            d.Click(IDC_SLOT_DELETE);
            EXPECT_TRUE(d.open());
        });
        // Queued after the look, so the dialog is still open while its checks run; closing this
        // way gives -1.
        Steps("0 dialog click 2");
        EXPECT_EQ(RunSaveLoadDialog(mode), -1);
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(StoredPages().empty());
    EXPECT_EQ(CommonData.lastSlot, 150);
}

TEST_F(SaveLoadDialogTest, ASaveInSlot3MarksAndPreselectsItsLineNextTime) {
    ScreenPicture screen;
    TextScript::CurrentPage = 21;
    ASSERT_TRUE(QuickSave());  // quick saves are lines like any other
    Steps(R"(0 dialog select 1021 2
0 dialog type 1023 テスト
0 dialog click 1)");
    EXPECT_EQ(RunSaveLoadDialog(kSaveMode), 2);
    EXPECT_EQ(CommonData.lastSlot, 2);
    EXPECT_EQ(StoredComment(3), Sjis("テスト"));
    EXPECT_TRUE(Boxes().empty());  // an empty slot is saved without asking

    Then([&](HeadlessDialog& d) {
        std::vector<std::u16string> expected;
        for (int n = 1; n <= 99; ++n) expected.push_back(EmptyLine(' ', n));
        // Slot 3 carries the '>' because its index 2 was kept as the last saved one. The 25 blanks
        // are 24 of padding for 6 bytes and the closing one.
        expected[2] = U(">03 2009/04/01 12:34:56 テスト") + std::u16string(25, u' ');
        // The quick save went to slot 91, and it has no mark although it was stored: the mark
        // follows the save made through the dialog.
        expected[90] = SavedLine(' ', 91, kNow, "");
        EXPECT_EQ(Lines(d), expected);
        EXPECT_EQ(d.Selection(IDC_SLOT_LIST), 2);
        EXPECT_EQ(d.GetText(IDC_SLOT_COMMENT), U("テスト"));
        EXPECT_TRUE(d.IsEnabled(1));
        EXPECT_TRUE(d.IsEnabled(IDC_SLOT_REWRITE));
        EXPECT_TRUE(d.IsEnabled(IDC_SLOT_DELETE));
        // The thumbnail 1:1 at the top left, cut at the control; grey below it.
        EXPECT_EQ(PreviewPixel(d, 0, 0), Bgr(ScreenPicture::kTopLeft));
        // The control's last column shows the colour of the screen's top right part, so the
        // thumbnail reaches at least that far and is cut, not scaled down.
        EXPECT_EQ(PreviewPixel(d, d.ControlSize(IDC_SLOT_PREVIEW).cx - 1, 0), Bgr(ScreenPicture::kTopRight));
        // The thumbnail is 105 rows high: row 104 is its last, and row 105 already belongs to the
        // grey ground.
        EXPECT_EQ(PreviewPixel(d, 0, 104), Bgr(ScreenPicture::kBottomLeft));
        EXPECT_EQ(PreviewPixel(d, 0, 105), kGrey);
    });
    Steps("0 dialog enter");  // the list has the focus: Enter is OK, the load
    EXPECT_EQ(RunSaveLoadDialog(kLoadMode), 2);
    EXPECT_EQ(CommonData.lastSlot, 2);
}

TEST_F(SaveLoadDialogTest, OverwritingAsksFirstAndNoKeepsTheDialogAndTheSlot) {
    Saved(3, "old");
    // Answering no has to lead back into the same dialog, so the look and the second round of
    // steps below run without a new RunSaveLoadDialog.
    Steps(R"(0 dialog select 1021 2
0 dialog click 1
0 answer no)");
    Then([&](HeadlessDialog& d) {
        EXPECT_TRUE(d.open());
        // An assertion and not an expectation, because the next line reads the first box and would
        // go past the end of an empty list.
        ASSERT_EQ(Boxes().size(), 1u);
        ExpectQuestion(Boxes()[0], "3番のデータに上書きしてもよろしいですか？", "上書き");
        EXPECT_EQ(StoredComment(3), "old");
        EXPECT_EQ(d.GetText(IDC_SLOT_COMMENT), u"old");  // save mode shows the slot's comment too
    });
    // The second attempt asks again; the earlier answer is not remembered. The new comment
    // replaces the "old" that choosing the line had put into the edit.
    Steps(R"(0 dialog type 1023 new
0 dialog click 1
0 answer yes)");
    EXPECT_EQ(RunSaveLoadDialog(kSaveMode), 2);
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(StoredComment(3), "new");
}

TEST_F(SaveLoadDialogTest, EnterInTheCommentEditSavesInSaveModeAndKeeps32Bytes) {
    // Of the 40 characters typed the edit keeps 32, which are 64 bytes in CP932; 16 whole
    // characters fit into the 32 bytes that are stored. Index 9 is slot 10.
    Steps("0 dialog select 1021 9\n0 dialog type 1023 " + std::string(Utf16ToUtf8(std::u16string(40, u'あ'))) +
          "\n0 dialog enter");
    EXPECT_EQ(RunSaveLoadDialog(kSaveMode), 9);
    // The edit takes 32 characters; of them what fits into 32 bytes is kept.
    EXPECT_EQ(StoredComment(10), Sjis("ああああああああああああああああ"));
}

TEST_F(SaveLoadDialogTest, DeletingAsksAndKeepsTheMarkOnTheEmptiedLine) {
    Saved(3, "three");
    Saved(5, "five");
    // Set by hand, since saving without the dialog does not move the mark.
    CommonData.lastSlot = 2;
    Steps(R"(0 dialog select 1021 2
0 dialog click 1025
0 answer no)");
    Then([&](HeadlessDialog& d) {
        ASSERT_EQ(Boxes().size(), 1u);
        ExpectQuestion(Boxes()[0], "3番のデータを削除してもよろしいですか？", "削除");
        EXPECT_TRUE(SlotExists(3));
        EXPECT_EQ(d.Selection(IDC_SLOT_LIST), 2);
    });
    Steps(R"(0 dialog click 1025
0 answer yes)");
    Then([&](HeadlessDialog& d) {
        // The mark depends on the stored index and not on the slot being filled, so the emptied
        // line keeps its '>'. The selection, however, goes back to none.
        EXPECT_EQ(Lines(d)[2], EmptyLine('>', 3));
        EXPECT_EQ(Lines(d)[4], SavedLine(' ', 5, kNow, "five"));
        EXPECT_EQ(d.Selection(IDC_SLOT_LIST), -1);
        EXPECT_FALSE(SlotExists(3));
        EXPECT_TRUE(SlotExists(5));
        // Closes the dialog from inside the look, so no further step is needed to end the call.
        d.PressEscape();
    });
    EXPECT_EQ(RunSaveLoadDialog(kLoadMode), -1);
    EXPECT_EQ(CommonData.lastSlot, 2);  // deleting leaves the last-saved index
}

TEST_F(SaveLoadDialogTest, RewriteAndEnterInTheEditRewriteTheCommentInLoadMode) {
    Saved(4, "old");
    Steps(R"(0 dialog select 1021 3
0 dialog type 1023 新しいコメント
0 dialog click 1024)");
    // Rewriting refreshes the line in place: the dialog stays open, the same line stays selected
    // and the edit shows the new text.
    Then([&](HeadlessDialog& d) {
        EXPECT_EQ(StoredComment(4), Sjis("新しいコメント"));
        EXPECT_EQ(Lines(d)[3], SavedLine(' ', 4, kNow, "新しいコメント"));
        EXPECT_EQ(d.Selection(IDC_SLOT_LIST), 3);
        EXPECT_EQ(d.GetText(IDC_SLOT_COMMENT), U("新しいコメント"));
    });
    // What Enter does depends on the focus. In the edit it rewrites the comment and then moves the
    // focus to the list, so the next Enter loads the slot.
    Steps(R"(0 dialog type 1023 エンター
0 dialog enter)");
    Then([&](HeadlessDialog& d) {
        EXPECT_TRUE(d.open());  // Enter in the edit rewrote instead of loading
        EXPECT_EQ(StoredComment(4), Sjis("エンター"));
        EXPECT_EQ(Lines(d)[3], SavedLine(' ', 4, kNow, "エンター"));
        EXPECT_EQ(d.FocusedControl(), IDC_SLOT_LIST);
    });
    Steps("0 dialog enter");  // now from the list: the load
    EXPECT_EQ(RunSaveLoadDialog(kLoadMode), 3);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(CommonData.lastSlot, -1);  // loading leaves the last-saved index
}

TEST_F(SaveLoadDialogTest, ADoubleClickLoadsASavedSlotInLoadModeOnly) {
    Saved(4, "four");
    Then([&](HeadlessDialog& d) {
        // The empty slot is selected by the click but cannot be chosen, and its buttons are off; a
        // double click on it must not close the dialog.
        d.DoubleClickLine(IDC_SLOT_LIST, 0);  // an empty slot
        EXPECT_TRUE(d.open());
        EXPECT_FALSE(d.IsEnabled(1));
        EXPECT_FALSE(d.IsEnabled(IDC_SLOT_REWRITE));
        EXPECT_FALSE(d.IsEnabled(IDC_SLOT_DELETE));
        EXPECT_EQ(d.GetText(IDC_SLOT_COMMENT), u"");
    });
    Steps("0 dialog double-click 1021 3");
    EXPECT_EQ(RunSaveLoadDialog(kLoadMode), 3);

    // Compared with the stored data after the second dialog, to show that a double click in save
    // mode, on a filled or an empty line, writes nothing.
    const auto before = StoredPages();
    Then([&](HeadlessDialog& d) {
        d.DoubleClickLine(IDC_SLOT_LIST, 3);
        d.DoubleClickLine(IDC_SLOT_LIST, 0);
        EXPECT_TRUE(d.open());
        EXPECT_TRUE(Boxes().empty());
    });
    Steps("0 dialog escape");
    EXPECT_EQ(RunSaveLoadDialog(kSaveMode), -1);
    EXPECT_EQ(StoredPages(), before);
}

TEST_F(SaveLoadDialogTest, ADamagedSlotIsListedDeletableAndNotLoadable) {
    Saved(6, "six");
    StoreHeaderBytes(5, std::string(100, 'x'));  // a header of the wrong length
    // A foreign header: time fields out of range, a comment without its NUL.
    std::string foreign(sizeof(SAVEDATA2), '\0');
    // The comment field is the 36 bytes from offset 4; filling all of them leaves no NUL, so the
    // reader has to stop at the end of the field.
    std::memcpy(foreign.data() + 4, "abcdefghijklmnopqrstuvwxyz0123456789", 36);
    // Sixteen bytes of 0xFF are eight 16-bit time fields of 65535 each, listed as 9999/99/99
    // 99:99:99. An odd time or comment does not make a slot damaged.
    std::memset(foreign.data() + 40, 0xFF, 16);
    StoreHeaderBytes(7, foreign);
    Then([&](HeadlessDialog& d) {
        const std::vector<std::u16string> lines = Lines(d);
        EXPECT_EQ(lines[4], U(" 05 ****/**/** **:**:** データが壊れています"));
        EXPECT_EQ(lines[5], SavedLine(' ', 6, kNow, "six"));
        EXPECT_EQ(lines[6], U(" 07 9999/99/99 99:99:99 abcdefghijklmnopqrstuvwxyz0123456789 "));
        d.SelectLine(IDC_SLOT_LIST, 4);
        EXPECT_FALSE(d.IsEnabled(1));
        EXPECT_FALSE(d.IsEnabled(IDC_SLOT_REWRITE));
        EXPECT_TRUE(d.IsEnabled(IDC_SLOT_DELETE));
        EXPECT_EQ(d.GetText(IDC_SLOT_COMMENT), u"");
        EXPECT_EQ(PreviewPixel(d, 0, 0), kGrey);
        // The disabled OK button is not the only way to load, so the double click and Enter are
        // tried as well; each has to leave the dialog open.
        d.DoubleClickLine(IDC_SLOT_LIST, 4);
        d.PressEnter();
        EXPECT_TRUE(d.open());
    });
    Steps(R"(0 dialog click 1025
0 answer yes)");
    Then([&](HeadlessDialog& d) {
        // Deleting does not need a readable header: the damaged line becomes an ordinary empty
        // one.
        EXPECT_EQ(Lines(d)[4], EmptyLine(' ', 5));
        d.SelectLine(IDC_SLOT_LIST, 6);  // the foreign slot loads as any other
        EXPECT_EQ(PreviewPixel(d, 0, 0), kGrey);  // its thumbnail header is empty
    });
    Steps("0 dialog click 1");
    EXPECT_EQ(RunSaveLoadDialog(kLoadMode), 6);
    EXPECT_EQ(Boxes().size(), 1u);  // only the delete question
}

// Headers of the right length whose contents cannot be resumed from, each a
// slot saved the game's way with one field changed: listed damaged
// (deletable, not loadable) and refused by the load with its box, while the
// headers that only look odd list and load as any other.
TEST_F(SaveLoadDialogTest, AHeaderOfTheRightLengthWithDamagedContentsIsListedDamagedAndNeverLoads) {
    // The running scenario: two page breaks between three messages.
    ScriptStateGroup_App group;
    // Each blank line compiles to a page break, which makes two breaks and page 2 the last one a
    // save may name. The count is asserted because the cases below are built on it.
    const std::string script = Sjis("あ\n\nい\n\nう\n");
    group.Compile(reinterpret_cast<const uint8_t*>(script.data()), script.size(), u"_start.txt");
    int pages = 0;
    for (const TextScript::ScriptStateNode* n = group.GetFirst(); n; n = n->GetNext())
        pages += n->m_nKind == TextScript::PAGE;
    ASSERT_EQ(pages, 2);
    // The stored page is judged against the scenario now running, so one has to be in place for
    // both the listing and the load.
    CurrentSession = &group;
    CurrentScenario = &group;
    // Clears the pointers even when an assertion returns early. It is declared after the group and
    // so destroyed before it, which means they never point to a destroyed group.
    struct Restore {
        ~Restore() {
            CurrentSession = nullptr;
            CurrentScenario = nullptr;
        }
    } restore;

    ScreenPicture screen;
    TextScript::CurrentPage = 1;
    // Every record starts with an accepted kind and name, so each case below differs from a sound
    // header in one place only.
    test::SetPageStates({{2, "BGA0000"}, {1, "CHL01"}, {1, "MUSIC"}, {2, "LOOP"}, {1, "ONCE"}});
    Saved(1, "whole");
    const std::string whole = StoredHeader(1);
    // The cases write at offsets into this text, so it has to be a full header before any of them
    // is applied.
    ASSERT_EQ(whole.size(), sizeof(SAVEDATA2));
    const auto page = [](int32_t p) { return std::string(reinterpret_cast<const char*>(&p), 4); };
    // A record is 32 bytes: the kind in the first, the name in the other 31. A name of 30 bytes
    // leaves the last byte as its terminator; one of 31 uses it up.
    const auto record = [](int kind, const std::string& name) {
        std::string r(32, '\0');
        r[0] = static_cast<char>(kind);
        r.replace(1, name.size(), name);
        return r;
    };
    constexpr size_t kPage = offsetof(SAVEDATA2, page);
    // Records follow each other without gaps, so record 2 starts 64 bytes after the first.
    const auto at_record = [](int r) { return offsetof(SAVEDATA2, pageState) + 32 * static_cast<size_t>(r); };
    // Pages 0 to 2 are accepted, as page 2 follows the last break; 3 and the negative page are
    // refused. Each record has its own range of kinds: 2 is fine for the base picture and for an
    // effect, but damaged for the left character and the music. A name without a terminator counts
    // as damage only behind a kind other than 0.
    const struct {
        const char* what;
        size_t at;
        std::string bytes;
        bool damaged;
        int page = 1;  // where a sound slot resumes
    } cases[] = {
        {"the scenario's last page", kPage, page(2), false, 2},
        {"the start of the scenario", kPage, page(0), false, 0},
        {"a page past the scenario's last", kPage, page(3), true},
        {"a negative page", kPage, page(-2), true},
        {"a page far outside", kPage, page(0x7FFFFFFF), true},
        {"a base picture name without its terminator", at_record(PAGE_BASE), record(2, std::string(31, 'G')), true},
        {"a music name without its terminator", at_record(PAGE_BGM), record(1, std::string(31, 'M')), true},
        {"a name of 30 bytes and its terminator", at_record(PAGE_BASE), record(2, std::string(30, 'G')), false},
        {"no terminator behind kind 0", at_record(PAGE_SE1), std::string(1, '\0') + std::string(31, 'x'), false},
        {"a base kind past the character", at_record(PAGE_BASE), record(4, "BGA0000"), true},
        {"a left character kind 2", at_record(PAGE_CHL), record(2, "CHL01"), true},
        {"a music kind 2", at_record(PAGE_BGM), record(2, "MUSIC"), true},
        {"an effect kind 3", at_record(PAGE_SE1), record(3, "LOOP"), true},
        {"an effect kind 255", at_record(PAGE_SE2), record(255, "ONCE"), true},
    };
    const int first = 2;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string header = whole;
        // The piece put in is as long as the piece taken out, so the header keeps its length and
        // is judged by its contents alone.
        header.replace(cases[i].at, cases[i].bytes.size(), cases[i].bytes);
        StoreHeaderBytes(first + static_cast<int>(i), header);
    }

    Then([&](HeadlessDialog& d) {
        const std::vector<std::u16string> lines = Lines(d);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].what);
            const int n = first + static_cast<int>(i);
            EXPECT_EQ(lines[n - 1], cases[i].damaged ? FormatDamagedSlotLine(n, false) : SavedLine(' ', n, kNow, "whole"));
            d.SelectLine(IDC_SLOT_LIST, n - 1);
            EXPECT_EQ(d.IsEnabled(1), !cases[i].damaged);
            EXPECT_EQ(d.IsEnabled(IDC_SLOT_REWRITE), !cases[i].damaged);
            EXPECT_TRUE(d.IsEnabled(IDC_SLOT_DELETE));
            // Sound slots are left out here: a double click on one would load it and end the
            // dialog before the other cases were seen.
            if (cases[i].damaged) {
                d.DoubleClickLine(IDC_SLOT_LIST, n - 1);
                EXPECT_TRUE(d.open()) << "a damaged slot is not chosen";
            }
        }
    });
    Steps("0 dialog escape");
    EXPECT_EQ(RunSaveLoadDialog(kLoadMode), -1);
    EXPECT_TRUE(Boxes().empty());

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const int n = first + static_cast<int>(i);
        // A page that no case uses, so it can be told apart whether the load set it.
        StartPage = 17;
        // A sound case before this one may have filled the records; without clearing them the
        // check for untouched kinds would fail.
        ClearPageStateKinds();
        const size_t boxes = Boxes().size();
        EXPECT_EQ(LoadSlot(n), !cases[i].damaged);
        // A refused load must change nothing: the header has to be checked as a whole before the
        // start page or any record is taken over. One box reports it.
        if (cases[i].damaged) {
            EXPECT_EQ(StartPage, 17);
            for (const PAGESTATE& p : PageState) EXPECT_EQ(p.kind, 0);
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_EQ(Boxes().back().box.text, U("ロードできませんでした。\nデータが壊れています"));
        } else {
            EXPECT_EQ(StartPage, cases[i].page);
            EXPECT_EQ(Boxes().size(), boxes);
        }
    }
}

TEST_F(SaveLoadDialogTest, AFailedSaveOrDeleteShowsAnErrorAndTheDialogStaysOpen) {
    Saved(3, "old");
    // Made read-only after the slot is stored, since the test needs an old save that both failures
    // have to leave intact.
    ReadOnlyFile read_only(Path());
    if (!read_only.holds()) GTEST_SKIP() << "the save file cannot be made read-only here";
    Steps(R"(0 dialog select 1021 2
0 dialog type 1023 new
0 dialog click 1
0 answer yes)");
    Then([&](HeadlessDialog& d) {
        EXPECT_TRUE(d.open());
        // The first box is the overwrite question, the second the error. The question comes first
        // because the write is tried only after a yes.
        ASSERT_EQ(Boxes().size(), 2u);
        EXPECT_EQ(Boxes()[1].box.caption, U("エラー"));
        EXPECT_EQ(Boxes()[1].box.text, U("セーブできませんでした。\nattempt to write a readonly database"));
        EXPECT_TRUE(Boxes()[1].ownedByDialog);
        EXPECT_EQ(StoredComment(3), "old");
    });
    Steps(R"(0 dialog click 1025
0 answer yes)");
    Then([&](HeadlessDialog& d) {
        EXPECT_TRUE(d.open());
        // The delete adds another pair: its question as the third box and its error as the fourth.
        ASSERT_EQ(Boxes().size(), 4u);
        EXPECT_EQ(Boxes()[3].box.text, U("削除できませんでした。\nattempt to write a readonly database"));
        EXPECT_EQ(Lines(d)[2], SavedLine(' ', 3, kNow, "old"));
    });
    Steps("0 dialog click 2");
    EXPECT_EQ(RunSaveLoadDialog(kSaveMode), -1);
    // A failed save does not move the mark; the index is still what it was before the dialog.
    EXPECT_EQ(CommonData.lastSlot, -1);
    EXPECT_EQ(StoredComment(3), "old");
}

TEST_F(SaveLoadDialogTest, ASaveFileThatCannotBeReadEndsTheDialogWithAnError) {
    // Points the database at a folder that is not there, so reading the slots fails while the
    // dialog is being set up.
    TheSaveDatabase.SetFolder(folder_.U16("missing"));
    // Queued as a step and not as a look, because a look that is never taken would fail the check
    // in TearDown.
    Steps("0 dialog click 2");  // never taken: the dialog ends while it starts
    EXPECT_EQ(RunSaveLoadDialog(kSaveMode), -1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].box.caption, U("エラー"));
    EXPECT_EQ(Boxes()[0].box.text, U("セーブデータを読み込めませんでした。\nセーブファイルを開けません"));
    // The error comes up without the dialog as its owner, unlike the errors of a dialog that is
    // already open.
    EXPECT_FALSE(Boxes()[0].ownedByDialog);
    EXPECT_EQ(CommonData.lastSlot, -1);
    EXPECT_EQ(TheSaveDatabase.open_count(), 0);
}

}  // namespace
}  // namespace nesu
