// Save slots: the stored header byte by byte, save and load, the quick-save
// ring, thumbnails, and saves that fail.
#include "script/saves/save_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "lib/combase/com_ptr.h"
#include "lib/exception.h"
#include "script/records/save_database.h"
#include "tests/script/game_fixture.h"
#include "tests/script/saves/slot_test_support.h"
#include "tools/picture_writers/picture_writers.h"

namespace nesu {
namespace {

using test::PlainDb;
using test::ReadOnlyFile;
using test::ScreenPicture;
using test::SetPageStates;
using test::Sjis;
using test::U;
using TextScript::SavedVariables;
using TextScript::ScriptVariables;

// Adds nothing to SlotTest but its own suite name. The base opens a save database in a temporary
// folder and clears the game state before each test, so the tests share no slots.
class SaveSlotsTest : public test::SlotTest {};

// Copies through memcpy because the offset need not be aligned for a uint32_t. Nothing checks the
// range: at + 4 must not exceed b.size().
uint32_t U32(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t U16At(const std::string& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}
// The four bytes of a surface pixel: blue, green, red, transparency.
std::string Pixel(uint32_t rgb) {
    // The order is that of the stored bytes, not of the hex digits: 0x112233 becomes 33 22 11 00.
    return test::Bytes({static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                        static_cast<int>((rgb >> 16) & 0xFF), 0});
}
// A 32-byte page-state record as stored: the kind, the name, zeros.
std::string Record(int kind, const std::string& name) {
    // The replace overwrites as many zeros as the name is long, so the record stays 32 bytes while
    // the name has at most 31. For kind 0 the name is ignored and all 32 bytes are zero.
    std::string r(32, '\0');
    r[0] = static_cast<char>(kind);
    if (kind != 0) r.replace(1, name.size(), name);
    return r;
}

// Names and values of a variable map, in its order.
std::vector<std::pair<std::u16string, int32_t>> Listed(const TextScript::VariableMap& map) {
    // Copies names and values out of the map, so a list taken before a change can still be
    // compared after it. Order counts in that comparison.
    std::vector<std::pair<std::u16string, int32_t>> out;
    for (const auto& [key, v] : map.entries()) out.emplace_back(v->name, v->value);
    return out;
}

TEST_F(SaveSlotsTest, TheStoredHeaderHoldsEveryFieldAtItsOffset) {
    // Has to outlive the save: its destructor sets ScreenSprite back to null, and the save would
    // then find no picture.
    ScreenPicture screen;
    // The third value is the day of the week, not the day: 6 is Saturday, then comes the 31st. The
    // eight values are expected in this same order from offset 40.
    platform_.SetLocalTime({2011, 12, 6, 31, 23, 59, 58, 999});
    TextScript::CurrentPage = 1234;
    // A CHL record of kind 0 keeps an old name, which is not stored.
    SetPageStates({{2, "BGA0102"}, {0, "K010203"}, {1, "TITLE"}, {2, "RAIN"}, {1, "DOOR"}});
    // The save takes its variables from the snapshot, so FLAG must be stored as 1. The 99 and
    // LIVE, both set after the snapshot, must not reach the slot.
    ScriptVariables.Set(u"FLAG", 1);
    TextScript::SnapshotVariables();
    ScriptVariables.Set(u"FLAG", 99);  // changed after the page began: not saved
    ScriptVariables.Set(u"LIVE", 5);

    ASSERT_TRUE(SaveSlot(7, U("セーブ１")));

    // Reads through a connection of its own, so the checks see what was committed to the file and
    // not what the game holds in memory.
    PlainDb plain(Path());
    const test::Rows rows = plain.Query("SELECT header, backlog, value_data FROM entry WHERE number=7;");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0][0]);
    const std::string& h = *rows[0][0];
    // The parts add up as 4 + 36 comment + 16 time + 4 page + 40 bitmap header + 65536 pixels + 5
    // * 32 page states = 65796. The assertion stops the test before the offsets below could run
    // past a shorter header.
    ASSERT_EQ(h.size(), 65796u);
    EXPECT_EQ(U32(h, 0), 0u);
    std::string comment = Sjis("セーブ１");
    // The four characters take 8 bytes in CP932, so the comparison also demands 28 zero bytes
    // behind them.
    comment.resize(36, '\0');
    EXPECT_EQ(h.substr(4, 36), comment);
    const uint16_t time[8] = {2011, 12, 6, 31, 23, 59, 58, 999};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(U16At(h, 40 + 2 * i), time[i]) << "time field " << i;
    EXPECT_EQ(U32(h, 56), 1234u);
    // BITMAPINFOHEADER: 40, 140 x 105 (rows bottom-up), 1 plane, 32 bits, the rest 0.
    EXPECT_EQ(U32(h, 60), 40u);
    EXPECT_EQ(U32(h, 64), 140u);
    EXPECT_EQ(U32(h, 68), 105u);
    EXPECT_EQ(U16At(h, 72), 1u);
    EXPECT_EQ(U16At(h, 74), 32u);
    EXPECT_EQ(h.substr(76, 24), std::string(24, '\0'));
    // Rows of 560 bytes, the bottom row first.
    const size_t bottom = 100, top = 100 + 104 * 560;
    EXPECT_EQ(h.substr(bottom, 4), Pixel(ScreenPicture::kBottomLeft));
    // A row is 140 * 4 = 560 bytes, so its last pixel starts 139 * 4 = 556 bytes into it. Four
    // different corner colours expose a picture that is flipped or mirrored.
    EXPECT_EQ(h.substr(bottom + 139 * 4, 4), Pixel(ScreenPicture::kBottomRight));
    EXPECT_EQ(h.substr(top, 4), Pixel(ScreenPicture::kTopLeft));
    EXPECT_EQ(h.substr(top + 139 * 4, 4), Pixel(ScreenPicture::kTopRight));
    // The picture fills 105 * 560 = 58800 bytes of the 65536 byte pixel area. The 6736 bytes left
    // over must be zero.
    EXPECT_EQ(h.substr(100 + 105 * 560, 65536 - 105 * 560), std::string(65536 - 105 * 560, '\0'));
    // The page-state records, each up to its NUL.
    EXPECT_EQ(h.substr(65636, 32), Record(2, "BGA0102"));
    // This record had the name K010203 in memory; with kind 0 it is stored as zeros throughout.
    EXPECT_EQ(h.substr(65668, 32), Record(0, ""));
    EXPECT_EQ(h.substr(65700, 32), Record(1, "TITLE"));
    EXPECT_EQ(h.substr(65732, 32), Record(2, "RAIN"));
    EXPECT_EQ(h.substr(65764, 32), Record(1, "DOOR"));
    // No backlog; the variables of the snapshot.
    EXPECT_FALSE(rows[0][1]);
    ASSERT_TRUE(rows[0][2]);
    // The value is the name, a NUL, the number 1 in four bytes with the lowest first, and one more
    // zero byte. The explicit length 10 is needed because a string built from the literal alone
    // would end at the first NUL.
    EXPECT_EQ(*rows[0][2], std::string("FLAG\0\x01\0\0\0\0", 10));
}

TEST_F(SaveSlotsTest, TheThumbnailIsTheScreenStretchedByAreaAverage) {
    ScreenPicture screen;
    // A picture the stretch must average: vertical stripes one pixel wide.
    for (int x = 0; x < 800; ++x) screen.surface()->FillXYWH(x, 0, 1, 600, (x % 2) ? 0xFFFFFF : 0, 255);
    // A GRP picture without a thumb picture (there is no script archive).
    SetPageStates({{2, "BGA0000"}, {0, ""}, {0, ""}, {0, ""}, {0, ""}});
    ASSERT_TRUE(SaveSlot(1, u""));
    const std::string h = StoredHeader(1);
    ComPtr<DxDraw::DxSurface> expected(DxDraw::CreateSurface(32));
    ASSERT_TRUE(expected->Create(140, 105));
    const RECT target{0, 0, 140, 105}, whole{0, 0, 800, 600};
    expected->Stretch(&target, screen.surface(), &whole);
    // Checked first because the next comparison reads exactly this many bytes from the surface's
    // memory.
    ASSERT_EQ(expected->GetPixelBytes(), 105u * 560);
    // Compares the raw memory of both pictures, so the row order and the fourth byte of each pixel
    // have to agree too.
    EXPECT_EQ(h.substr(100, 105 * 560), std::string(reinterpret_cast<const char*>(expected->GetPixels()), 105 * 560));
    // Columns 0..4 of 800 become thumbnail column 0: the average of 0, 255, 0, 255, 0.
    EXPECT_EQ(static_cast<uint8_t>(h[100]), 102);
}

// A picture of one colour in the given format's rows (RGB, top row first).
std::vector<uint8_t> SolidRgb(int w, int h, uint32_t rgb) {
    // Each cast keeps the low eight bits, so 0x112233 gives 11 22 33 for each pixel and anything
    // above the red byte is dropped.
    std::vector<uint8_t> rows;
    for (int i = 0; i < w * h; ++i)
        rows.insert(rows.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
    return rows;
}
std::vector<uint8_t> SolidTiff(int w, int h, uint32_t rgb) {
    pictures::TiffPicture t;
    t.width = w;
    t.height = h;
    t.rows = SolidRgb(w, h, rgb);
    return pictures::WriteTiff(t);
}

TEST_F(SaveSlotsTest, AThumbTiffOrPngNamedByTheGrpPrefixIsTakenInsteadOfTheScreen) {
    ScreenPicture screen;
    constexpr uint32_t kTiff = 0x112233, kPng = 0x445566;
    test::ScriptArchiveScope archive({
        test::Folder(u"thumb", {
            test::File(u"BGA.tif", SolidTiff(70, 50, kTiff)),           // enlarged to 140 x 105
            test::File(u"BGB.png", test::SolidPng(280, 210, 0xFF000000 | kPng)),  // shrunk
            test::File(u"BGC.jpg", pictures::WriteJpeg(8, 8, 3, SolidRgb(8, 8, 0x778899))),
        }),
    });
    // The two corners tell the source apart: a thumb picture has one colour, so they are equal,
    // while the screen has red at the top left and white at the bottom right.
    struct Case {
        uint8_t kind;
        const char* code;
        uint32_t top_left, bottom_right;
    } cases[] = {
        {2, "BGA0102", kTiff, kTiff},
        {2, "bga0000", kTiff, kTiff},  // names compare without regard to case
        {2, "BGB000000", kPng, kPng},
        {2, "BGC0000", ScreenPicture::kTopLeft, ScreenPicture::kBottomRight},  // a JPEG only: not a thumb
        {2, "ZZZ0000", ScreenPicture::kTopLeft, ScreenPicture::kBottomRight},
        {0, "", ScreenPicture::kTopLeft, ScreenPicture::kBottomRight},
        {1, "", ScreenPicture::kTopLeft, ScreenPicture::kBottomRight},
        {3, "BGA0102", ScreenPicture::kTopLeft, ScreenPicture::kBottomRight},  // a character, not a GRP picture
    };
    // All cases save into slot 1, each replacing the one before, so the header read back belongs
    // to the current case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.code);
        SetPageStates({{c.kind, c.code}, {0, ""}, {0, ""}, {0, ""}, {0, ""}});
        ASSERT_TRUE(SaveSlot(1, u""));
        const std::string h = StoredHeader(1);
        // The size is the same for every source: the 70 x 50 and 280 x 210 pictures are both
        // brought to 140 x 105.
        EXPECT_EQ(U32(h, 64), 140u);
        EXPECT_EQ(U32(h, 68), 105u);
        EXPECT_EQ(h.substr(100 + 104 * 560, 4), Pixel(c.top_left));  // the top row is stored last
        EXPECT_EQ(h.substr(100 + 139 * 4, 4), Pixel(c.bottom_right));
    }
    // Falling back to the screen is no error, so the cases without a usable thumb must not show a
    // box.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SaveSlotsTest, AThumbPictureThatDoesNotDecodeFailsTheSave) {
    ScreenPicture screen;
    test::ScriptArchiveScope archive({test::Folder(u"thumb", {test::File(u"BAD.png", safpack::Bytes("not a picture"))})});
    ASSERT_TRUE(SaveSlot(2, u"kept"));  // the screen's thumbnail
    SetPageStates({{2, "BAD0000"}, {0, ""}, {0, ""}, {0, ""}, {0, ""}});
    std::u16string error;
    // A thumb picture that exists but cannot be decoded fails the save. Only a missing one falls
    // back to the screen.
    EXPECT_FALSE(SaveSlot(2, u"lost", &error));
    EXPECT_EQ(error, u"LoadSurfaceArchive_Dx: file not found 'thumb/BAD.png'.\n");
    // The failed save was aimed at an occupied slot, whose earlier contents have to survive.
    EXPECT_EQ(StoredComment(2), "kept");
}

TEST_F(SaveSlotsTest, WithoutAScreenPictureTheThumbnailStaysEmpty) {
    ASSERT_TRUE(SaveSlot(1, u"x"));
    const std::string h = StoredHeader(1);
    // The range covers the 40 byte bitmap header and the 65536 pixel bytes, so without a picture
    // even the size fields are zero. The save itself still succeeds.
    EXPECT_EQ(h.substr(60, 65576), std::string(65576, '\0'));
}

TEST_F(SaveSlotsTest, CommentsAreCutAtACharacterBoundaryWithin35Bytes) {
    struct Case {
        const char* comment;
        std::string stored;
    } cases[] = {
        {"", ""},
        {"quick", "quick"},
        {"あいうえおかきくけこさしすせそたちつてと", Sjis("あいうえおかきくけこさしすせそたち")},  // 40 bytes -> 34
        {"abcあいうえおかきくけこさしすせそ", Sjis("abcあいうえおかきくけこさしすせそ")},        // exactly 35
        {"ｱｲｳ😀", Sjis("ｱｲｳ") + "?"},  // no CP932 form
    };
    // The first long comment shows the cut: 17 two-byte characters make 34 bytes, and an 18th
    // would need 36, leaving no room for the NUL in the 36 byte field. The emoji is two UTF-16
    // units but becomes a single question mark.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        ASSERT_TRUE(SaveSlot(2, U(c.comment)));
        EXPECT_EQ(StoredComment(2), c.stored);
    }
}

TEST_F(SaveSlotsTest, SaveThenLoadRestoresPagePageStateAndVariables) {
    ScreenPicture screen;
    TextScript::CurrentPage = 42;
    SetPageStates({{3, "K010203"}, {1, "M000100"}, {1, "BGM01"}, {2, "RAIN"}, {0, ""}});
    ScriptVariables.Set(u"Alpha", 1);
    ScriptVariables.Set(u"A2", 2);
    ScriptVariables.Set(u"ZETA", -7);
    TextScript::SnapshotVariables();
    // Taken as a copy, since both variable maps are changed before the load.
    const auto saved_vars = Listed(SavedVariables);
    PAGESTATE saved_state[PAGE_RECORD_COUNT];
    std::memcpy(saved_state, PageState, sizeof PageState);
    ASSERT_TRUE(SaveSlot(12, u"before the storm"));

    // The game goes on and changes everything.
    TextScript::CurrentPage = 99;
    // A value no save here holds, so the 42 expected below can only come from the load.
    StartPage = -1;
    SetPageStates({{1, ""}, {0, ""}, {0, ""}, {1, "DOOR"}, {2, "WIND"}});
    ScriptVariables.Set(u"Alpha", 100);
    ScriptVariables.Set(u"EXTRA", 5);  // not in the slot: gone after the load
    // Carries the changed values into SavedVariables as well, so the load has to replace both maps
    // and not just the live one.
    TextScript::SnapshotVariables();
    // Filled beforehand so that an empty backlog afterwards is the work of the load.
    std::deque<BacklogEntry> backlog{{u"one", u""}, {u"two", u"V001"}};
    BacklogList = &backlog;

    ASSERT_TRUE(LoadSlot(12));
    EXPECT_EQ(StartPage, 42);
    for (int r = 0; r < PAGE_RECORD_COUNT; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(PageState[r].kind, saved_state[r].kind);
        if (saved_state[r].kind != 0) {  // the name counts only with a kind
            EXPECT_STREQ(PageState[r].name, saved_state[r].name);
        }
    }
    EXPECT_TRUE(backlog.empty());
    EXPECT_EQ(Listed(ScriptVariables), saved_vars);
    EXPECT_EQ(Listed(SavedVariables), saved_vars);
    EXPECT_EQ(ScriptVariables.Find(0, u"EXTRA"), nullptr);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SaveSlotsTest, SavingTwiceToOneNumberLeavesOneRowWithTheNewerSave) {
    TextScript::CurrentPage = 1;
    ASSERT_TRUE(SaveSlot(4, u"first"));
    TextScript::CurrentPage = 2;
    ASSERT_TRUE(SaveSlot(4, u"second"));
    // Each pair is a slot number and its page. Comparing the whole list also rules out a second
    // row left by the first save.
    EXPECT_EQ(StoredPages(), (std::vector<std::pair<int, int32_t>>{{4, 2}}));
    EXPECT_EQ(StoredComment(4), "second");
}

TEST_F(SaveSlotsTest, TenQuickSavesKeepTheNineNewestNewestAt91) {
    EXPECT_EQ(FindQuickSave(), -1);
    TextScript::CurrentPage = 900;
    ASSERT_TRUE(SaveSlot(90, u"by hand"));  // below the ring: never moved
    TextScript::CurrentPage = 980;
    ASSERT_TRUE(SaveSlot(98, u"by hand"));  // in the ring: shifted up, then dropped
    // The first round moves 98 to 99 and writes 91; the second drops 99 and moves 91 to 92. After
    // ten rounds page 109 is at 91, page 101 at 99, and page 100 has fallen out.
    for (int i = 0; i < 10; ++i) {
        TextScript::CurrentPage = 100 + i;
        ASSERT_TRUE(QuickSave());
        if (i == 0) {
            // Rows move up by one number even when there are gaps between them: 98 goes straight
            // to 99 while 92 to 98 stay empty.
            EXPECT_EQ(StoredPages(), (std::vector<std::pair<int, int32_t>>{{90, 900}, {91, 100}, {99, 980}}));
            EXPECT_EQ(StoredComment(91), "");
        }
    }
    std::vector<std::pair<int, int32_t>> expected{{90, 900}};
    for (int n = 91; n <= 99; ++n) expected.emplace_back(n, 109 - (n - 91));
    EXPECT_EQ(StoredPages(), expected);
    // The result is one less than the slot number: 90 stands for slot 91, not for the hand-made
    // save in slot 90. This leaves -1 to mean that there is none.
    EXPECT_EQ(FindQuickSave(), 90);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SaveSlotsTest, TheListReadsCopyTheirPartsOfTheHeader) {
    ScreenPicture screen;
    platform_.SetLocalTime({2020, 2, 6, 29, 1, 2, 3, 4});
    ASSERT_TRUE(SaveSlot(33, U("ノート")));
    EXPECT_TRUE(SlotExists(33));
    EXPECT_FALSE(SlotExists(34));
    const std::string h = StoredHeader(33);
    SLOTSUMMARY summary;
    ReadSlotSummary(33, &summary);
    // Comparing by sizeof also fixes the layout: the summary must be exactly the first 56 bytes,
    // which end just before the page number.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&summary), sizeof summary), h.substr(0, 56));
    auto thumb = std::make_unique<SLOTTHUMBNAIL>();
    EXPECT_TRUE(ReadSlotThumbnail(33, thumb.get()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(thumb.get()), sizeof *thumb), h.substr(60, 65576));
    // The list reads throw for a slot without a row, unlike SaveSlot and LoadSlot, which return
    // false. Callers have to catch this or ask SlotExists first.
    EXPECT_THROW(ReadSlotSummary(34, &summary), ExceptionHandle);
    EXPECT_THROW(ReadSlotThumbnail(34, thumb.get()), ExceptionHandle);
    EXPECT_TRUE(DeleteSlot(33));
    EXPECT_FALSE(SlotExists(33));
}

TEST_F(SaveSlotsTest, AReadOnlySaveFileFailsEverySaveVisiblyAndKeepsTheOldSlots) {
    TextScript::CurrentPage = 5;
    ASSERT_TRUE(SaveSlot(3, u"old"));
    ASSERT_TRUE(QuickSave());
    const auto before = StoredPages();
    {
        ReadOnlyFile read_only(Path());
        // Some systems may still allow the write despite the file mode. The test would then fail
        // for no fault of the save code, so it is skipped.
        if (!read_only.holds()) GTEST_SKIP() << "the save file cannot be made read-only here";
        TextScript::CurrentPage = 6;
        std::u16string error;
        EXPECT_FALSE(SaveSlot(3, u"new", &error));
        EXPECT_EQ(error, u"attempt to write a readonly database");
        EXPECT_TRUE(Boxes().empty());  // the dialog shows this one itself

        // Without an error argument QuickSave reports the failure in a box of its own; SaveSlot
        // above showed none.
        EXPECT_FALSE(QuickSave());
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].box.caption, U("エラー"));
        EXPECT_EQ(Boxes()[0].box.text, U("セーブできませんでした。\nattempt to write a readonly database"));
        // A caller that reports the failure itself gets the text and no box.
        error.clear();
        EXPECT_FALSE(QuickSave(&error));
        EXPECT_EQ(error, u"attempt to write a readonly database");
        EXPECT_EQ(Boxes().size(), 1u);

        // Cleared before each call so that text from the previous failure cannot satisfy the
        // check.
        error.clear();
        EXPECT_FALSE(DeleteSlot(3, &error));
        EXPECT_FALSE(error.empty());
        error.clear();
        EXPECT_FALSE(UpdateSlotComment(3, "changed", &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(FindQuickSave(), 90);  // reading still works
    }
    EXPECT_EQ(StoredPages(), before);
    EXPECT_EQ(StoredComment(3), "old");
    // Every failed call must have closed the database again; a count above zero would mean that
    // one of them left it open.
    EXPECT_EQ(TheSaveDatabase.open_count(), 0);
    ASSERT_TRUE(SaveSlot(3, u"new"));  // writable again
    EXPECT_EQ(StoredComment(3), "new");
}

TEST_F(SaveSlotsTest, AStepFailingInsideASaveRollsTheWholeSaveBack) {
    TextScript::CurrentPage = 1;
    ASSERT_TRUE(SaveSlot(5, u"kept"));
    ASSERT_TRUE(QuickSave());
    ASSERT_TRUE(QuickSave());
    const auto before = StoredPages();
    // The last write of a save fails, after its header has been written
    // (as a full disk would fail it).
    PlainDb(Path()).Exec(
        "CREATE TRIGGER fail BEFORE UPDATE OF value_data ON entry BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    // The trigger's ABORT undoes only the failing statement. The header written before it goes
    // away only if the whole save runs in one transaction that is rolled back, which the page and
    // comment checks below would reveal.
    TextScript::CurrentPage = 2;
    std::u16string error;
    EXPECT_FALSE(SaveSlot(5, u"lost", &error));
    EXPECT_EQ(error, u"disk full");
    // Slot 6 had no row before, so the list comparison also shows that a failed first save leaves
    // no empty row behind.
    EXPECT_FALSE(SaveSlot(6, u"lost"));
    EXPECT_FALSE(QuickSave());  // the save into 100 fails: nothing of the ring moves
    // The one box comes from QuickSave; the failed SaveSlot calls show none, with or without an
    // error argument.
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(StoredPages(), before);
    EXPECT_EQ(StoredComment(5), "kept");
}

TEST_F(SaveSlotsTest, ALoadOfAMissingOrDamagedSlotShowsAnErrorAndChangesNothing) {
    StoreHeaderBytes(8, std::string(100, 'x'));  // a header of the wrong length
    TextScript::CurrentPage = 3;
    StartPage = 17;
    SetPageStates({{0, ""}, {0, ""}, {1, "PLAYING"}, {0, ""}, {0, ""}});
    ScriptVariables.Set(u"KEEP", 1);
    std::deque<BacklogEntry> backlog{{u"line", u""}};
    BacklogList = &backlog;
    // Slot 8 has the damaged header and slot 9 has no row at all. Both must fail before any of the
    // state set above is touched.
    for (int number : {8, 9}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(LoadSlot(number));
        EXPECT_EQ(StartPage, 17);
        EXPECT_EQ(PageState[PAGE_BGM].kind, 1);
        EXPECT_EQ(backlog.size(), 1u);
        EXPECT_NE(ScriptVariables.Find(0, u"KEEP"), nullptr);
    }
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].box.caption, U("エラー"));
    // Only the first 13 characters, the fixed sentence and its line break, are compared; the
    // reason that follows is left open.
    EXPECT_EQ(Boxes()[0].box.text.substr(0, 13), U("ロードできませんでした。\n"));
    EXPECT_EQ(TheSaveDatabase.open_count(), 0);
}

}  // namespace
}  // namespace nesu
