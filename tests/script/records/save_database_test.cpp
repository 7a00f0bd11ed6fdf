// The save database: schema and global rows, slot rows, sessions and
// transactions, damaged and foreign files, locks and failures.
#include "script/records/save_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

#include "lib/debug.h"
#include "lib/exception.h"
#include "lib/file.h"
#include "tests/script/records/save_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/u16.h"

namespace nesu {
namespace {

using test::Bytes;
using test::Cell;
using test::PlainDb;
using test::Rows;
using test::U;
using TextScript::VariableMap;

// A header whose every byte depends on seed.
std::unique_ptr<SAVEDATA2> MakeHeader(int seed, const char* comment = "") {
    auto h = std::make_unique<SAVEDATA2>();
    // strncpy pads a short comment with NULs and is stopped one byte before the end of the field,
    // which leaves room for the terminator.
    std::strncpy(h->comment, comment, sizeof h->comment - 1);
    const std::span<uint8_t> body = test::HeaderBody(*h);
    // The sum wraps to a byte: seed 1 gives 31, 38, 45 and so on. Headers of different small seeds
    // differ at each index.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(seed * 31 + i * 7);
    return h;
}

// The struct's raw bytes, in the form in which PlainDb returns the header column, so the two
// compare directly.
std::string HeaderBytes(const SAVEDATA2& h) { return {reinterpret_cast<const char*>(&h), sizeof h}; }

class SaveDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_.SetFolder(folder_.U16(""));
        // A short wait, so that the tests with a held lock fail quickly.
        db_.SetBusyTimeout(100);
        // The global rows are written from CommonData, so values left by another test would end up
        // in this test's file.
        ClearCommonData();
    }
    void TearDown() override { ClearCommonData(); }

    std::string Path() const { return folder_.Native("save.dat"); }

    // A new file with its tables and global rows, as the first start makes it.
    void CreateFile() {
        SceneNameList scenes;
        AlbumNameList album;
        // Whatever CommonData and the two lists hold at this moment becomes the content of the new
        // global rows. Here the lists are empty.
        OpenSaveDatabase(scenes, album, db_);
    }
    // Slot rows, each committed by a session of its own.
    void SaveSlot(int number, const SAVEDATA2& header, const VariableMap* vars = nullptr) {
        SaveDatabaseSession session(db_);
        // The header goes first because this write creates the row when the number is new. The
        // calls after it address the row by its number.
        db_.WriteHeader(number, &header);
        db_.ClearBacklog(number);
        // Without vars the value_data column is not written.
        if (vars) db_.WriteValueData(number, *vars);
        session.Commit();
    }
    Rows Entries() {
        // A connection of its own, so it shows what has been committed and not what an open
        // session of db_ has pending. NULL columns come back as empty optionals.
        PlainDb plain(Path());
        return plain.Query("SELECT id, number, header, backlog, value_data FROM entry ORDER BY id;");
    }

    // Declared before db_ and therefore destroyed after it, so the folder outlives the database
    // object working in it.
    test::TempFolder folder_;
    SaveDatabase db_;
};

// Runs f and answers the ExceptionHandle it throws (failing when none).
template <class F>
ExceptionHandle Thrown(F&& f) {
    try {
        f();
    } catch (const ExceptionHandle& e) {
        // Returned by value, so the caller can examine it after the exception itself is gone.
        // Exceptions of another type pass through to the test framework.
        return e;
    }
    ADD_FAILURE() << "no ExceptionHandle thrown";
    return {};
}

void ExpectSaveError(const ExceptionHandle& e, std::u16string_view message) {
    EXPECT_EQ(e.type, kExceptionError);
    EXPECT_EQ(e.source_view(), u"script/scr_gui");
    // The line must be set, but its value is left open so that edits to the source do not break
    // the tests.
    EXPECT_GT(e.line, 0);
    EXPECT_EQ(e.message_view(), message);
}

TEST_F(SaveDatabaseTest, FirstStartCreatesTheSchemaAndFillsTheGlobalRows) {
    CreateFile();
    PlainDb plain(Path());
    // Rowid order is the order of creation. The SQL is compared as text, so even a change of
    // spacing in a CREATE statement fails here.
    EXPECT_EQ(plain.Query("SELECT type, name, sql FROM sqlite_master ORDER BY rowid;"),
              (Rows{{"table", "global", "CREATE TABLE global (id INTEGER PRIMARY KEY, name TEXT, value_text TEXT, value_bin BLOB)"},
                    {"table", "entry",
                     "CREATE TABLE entry (id INTEGER PRIMARY KEY, number INTEGER, header BLOB, backlog BLOB, value_data BLOB)"},
                    {"index", "entry_number", "CREATE INDEX entry_number ON entry(number)"}}));
    const Rows globals = plain.Query("SELECT id, name, value_text, value_bin FROM global ORDER BY id;");
    ASSERT_EQ(globals.size(), 3u);
    // An empty name list is stored as its final NUL alone, neither as NULL nor as a blob of no
    // bytes.
    const std::string empty_list(1, '\0');
    EXPECT_EQ(globals[0], (std::vector<Cell>{"1", "SCENE", std::nullopt, empty_list}));
    EXPECT_EQ(globals[1], (std::vector<Cell>{"2", "ALBUM", std::nullopt, empty_list}));
    ASSERT_EQ(globals[2].size(), 4u);
    EXPECT_EQ(globals[2][0], "3");
    EXPECT_EQ(globals[2][1], "COMMON");
    COMMONDATA cleared;
    ClearCommonData(cleared);
    // SetUp cleared CommonData, so the row must equal a freshly cleared block byte for byte.
    EXPECT_EQ(globals[2][3], std::string(reinterpret_cast<const char*>(&cleared), sizeof cleared));
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(db_.open_count(), 0);
}

TEST_F(SaveDatabaseTest, SecondStartReadsTheGlobalsBack) {
    CommonData.lastSlot = 7;
    // Three UTF-16 units without a terminator. The units behind them are still zero from SetUp and
    // end the name.
    std::memcpy(CommonData.firstName, U("主人公").c_str(), 3 * sizeof(char16_t));
    CommonData.lastName[0] = u'N';
    ReadFlags::Set(5);
    ReadFlags::Set(16383);
    SceneNameList scenes{u"SCENE_A", U("序章")};
    AlbumNameList album{u"A01", u"B02"};
    OpenSaveDatabase(scenes, album, db_);  // makes the file and writes the globals
    const COMMONDATA written = CommonData;

    // Emptied so that the comparison below can succeed only if the second start really filled the
    // block from the file.
    ClearCommonData();
    SceneNameList scenes2;
    AlbumNameList album2;
    OpenSaveDatabase(scenes2, album2, db_);
    EXPECT_EQ(std::memcmp(&CommonData, &written, sizeof written), 0);
    EXPECT_EQ(std::u16string(CommonData.firstName), U("主人公"));
    EXPECT_TRUE(ReadFlags::Test(16383));
    EXPECT_EQ(scenes2, scenes);
    EXPECT_EQ(album2, album);

    // Later sessions write the globals over the old ones.
    scenes2.push_back(u"SCENE_B");
    ReadFlags::Set(6);
    // The empty album list replaces the two names stored before, leaving its one final NUL.
    // SaveGlobals writes all of its rows and does not merge with the old ones.
    SaveGlobals(scenes2, {}, db_);
    PlainDb plain(Path());
    EXPECT_EQ(plain.Value("SELECT value_bin FROM global WHERE name='SCENE';"),
              std::string("SCENE_A\0", 8) + test::Sjis("序章") + std::string("\0SCENE_B\0\0", 10));
    EXPECT_EQ(plain.Value("SELECT value_bin FROM global WHERE name='ALBUM';"), std::string(1, '\0'));
    const std::string common = plain.Value("SELECT value_bin FROM global WHERE name='COMMON';");
    ASSERT_EQ(common.size(), sizeof(COMMONDATA));
    // The flag table starts at 4 + 2 * 64 * 2 = 260, behind the slot number and the two names.
    // Flags 5 and 6 share its first byte: 0x04 | 0x02 = 0x06.
    EXPECT_EQ(static_cast<uint8_t>(common[260]), 0x80 >> 5 | 0x80 >> 6);
}

TEST_F(SaveDatabaseTest, AFileMadeWithoutTheSlotNumberIndexGetsItAtTheNextStart) {
    CreateFile();
    VariableMap vars;
    vars.Set(u"FLAG", 9);
    SaveSlot(12, *MakeHeader(3, "old"), &vars);
    {
        PlainDb plain(Path());
        // Exec answers an empty string on success and the error text otherwise.
        ASSERT_EQ(plain.Exec("DROP INDEX entry_number;"), "");  // as a file of the schema alone
    }
    const Rows before = Entries();
    SceneNameList scenes;
    AlbumNameList album;
    OpenSaveDatabase(scenes, album, db_);
    PlainDb plain(Path());
    EXPECT_EQ(plain.Value("SELECT sql FROM sqlite_master WHERE name='entry_number';"),
              "CREATE INDEX entry_number ON entry(number)");
    // Making the index must leave the ids and contents of the slot rows alone.
    EXPECT_EQ(Entries(), before);
    // The statements find the slot through it.
    const Rows plan = plain.Query("EXPLAIN QUERY PLAN SELECT header FROM entry WHERE number=12;");
    ASSERT_EQ(plan.size(), 1u);
    ASSERT_EQ(plan[0].size(), 4u);
    // The fourth column of a query plan is its description, which names the index when one is
    // used. A full scan of the table would not mention it.
    EXPECT_NE(plan[0][3].value_or("").find("entry_number"), std::string::npos) << plan[0][3].value_or("");
    SaveDatabaseSession session(db_);
    auto header = std::make_unique<SAVEDATA2>();
    EXPECT_EQ(db_.ReadHeader(12, header.get()), 1);
    EXPECT_EQ(HeaderBytes(*header), HeaderBytes(*MakeHeader(3, "old")));
    session.Commit();
}

// Where the index cannot be made, the start reads the globals all the same,
// says so in one debug line and leaves every byte of the file as it was.
TEST_F(SaveDatabaseTest, AFileThatCannotTakeTheSlotNumberIndexStillStarts) {
    // These hold the obstacle of the current case. They live outside the loop so that hold can
    // fill them and the end of each round can release them.
    std::optional<test::ReadOnlyFile> read_only;
    std::optional<PlainDb> lock;
    const struct {
        const char* what;
        const char* damage;  // SQL run on the played file first
        std::function<void()> hold;
        // With the index already there nothing has to be written, so a read-only file gives no
        // line at all.
        const char16_t* error;  // the reason the debug line gives; null: no line
    } cases[] = {
        {"a read-only file made without the index", "DROP INDEX entry_number;",
         [&] { read_only.emplace(Path()); }, u"attempt to write a readonly database"},
        {"a read-only file with the index", "", [&] { read_only.emplace(Path()); }, nullptr},
        {"another program holding the lock", "DROP INDEX entry_number;",
         [&] {
             // BEGIN IMMEDIATE takes the write lock but still lets others read. That is why the
             // globals can be loaded while the index cannot be made.
             lock.emplace(Path());
             ASSERT_EQ(lock->Exec("BEGIN IMMEDIATE;"), "");
         },
         u"database is locked"},
        {"a file without the table entry", "DROP TABLE entry;", [] {}, u"no such table: main.entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the previous case goes first, otherwise this start would read its rows and
        // not write the ones set up below.
        std::filesystem::remove(Path());
        CommonData.lastSlot = 4;
        SceneNameList scenes{u"SCENE_A"};
        AlbumNameList album{u"A01"};
        OpenSaveDatabase(scenes, album, db_);
        {
            PlainDb plain(Path());
            ASSERT_EQ(plain.Exec(c.damage), "");
        }
        // Taken after the damage and before the obstacle, so any difference found later comes from
        // the start itself.
        const auto before = ReadWholeFile(folder_.U16("save.dat"));
        ASSERT_TRUE(before);
        c.hold();
        // For a user whom the read-only mark does not stop, the write would succeed and the case
        // would prove nothing.
        if (read_only && !read_only->holds()) GTEST_SKIP() << "the save file cannot be made read-only here";

        ClearCommonData();
        SceneNameList scenes2;
        AlbumNameList album2;
        DebugCapture debug;
        // The missing index must cost no more than the debug line: no exception, no session left
        // open and all the globals loaded.
        OpenSaveDatabase(scenes2, album2, db_);
        EXPECT_EQ(CommonData.lastSlot, 4);
        EXPECT_EQ(scenes2, scenes);
        EXPECT_EQ(album2, album);
        EXPECT_EQ(db_.open_count(), 0);
        const std::u16string line =
            c.error ? u"save.dat: the slot rows are read without their index (" + std::u16string(c.error) + u")\n"
                    : u"";
        EXPECT_EQ(debug.text(), line);
        // The obstacles are lifted before the bytes are compared and before the next round removes
        // the file.
        read_only.reset();
        lock.reset();
        EXPECT_EQ(ReadWholeFile(folder_.U16("save.dat")), before) << "no byte of the file changed";
    }
    // The file without entry (the last case) keeps its one table when the
    // globals are written back.
    SaveGlobals({u"SCENE_B"}, {}, db_);
    PlainDb plain(Path());
    EXPECT_EQ(plain.Value("SELECT group_concat(name) FROM sqlite_master;"), "global");
    EXPECT_EQ(plain.Value("SELECT value_bin FROM global WHERE name='SCENE';"), std::string("SCENE_B\0\0", 9));
}

TEST_F(SaveDatabaseTest, StoredCommonBlockHoldsNothingBehindTheNames) {
    CreateFile();
    std::fill(std::begin(CommonData.firstName), std::end(CommonData.firstName), u'x');
    // Only the units up to the NUL belong to the name. The 62 units behind it still hold x and
    // must be stored as zeros.
    CommonData.firstName[1] = 0;  // "x" and stale units behind it
    SaveGlobals({}, {}, db_);
    PlainDb plain(Path());
    const std::string common = plain.Value("SELECT value_bin FROM global WHERE name='COMMON';");
    ASSERT_EQ(common.size(), sizeof(COMMONDATA));
    // Four bytes of 0xFF are the cleared slot number, -1. The first name starts at offset 4.
    EXPECT_EQ(common.substr(0, 8), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'x', 0, 0, 0}));
    // The name field ends at 4 + 64 * 2 = 132, so the 124 bytes from offset 8 are all that remains
    // of it.
    EXPECT_EQ(common.substr(8, 124), std::string(124, '\0'));
}

TEST_F(SaveDatabaseTest, SlotRowsRoundTrip) {
    CreateFile();
    VariableMap vars;
    vars.Set(u"FLAG", 3);
    vars.Set(U("好感度"), -40);
    SaveSlot(4, *MakeHeader(1, "first"), &vars);
    SaveSlot(4, *MakeHeader(2, "second"), &vars);  // the same number again: the row is updated

    Rows rows = Entries();
    // The second save of number 4 replaced the columns of the first one, and no second row was
    // added.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "4");
    EXPECT_EQ(rows[0][2], HeaderBytes(*MakeHeader(2, "second")));
    EXPECT_EQ(rows[0][3], std::nullopt);

    SaveDatabaseSession session(db_);
    auto header = std::make_unique<SAVEDATA2>();
    EXPECT_EQ(db_.ReadHeader(4, header.get()), 1);
    EXPECT_EQ(HeaderBytes(*header), HeaderBytes(*MakeHeader(2, "second")));
    VariableMap loaded;
    // Set beforehand in lower case: the stored FLAG must update this variable, so the size ends at
    // 2 and not 3.
    loaded.Set(u"flag", 0);
    EXPECT_EQ(db_.ReadValueData(4, loaded), 1);
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.Find(0, u"flag")->value, 3);
    EXPECT_EQ(loaded.Find(0, U("好感度"))->value, -40);
    EXPECT_TRUE(db_.EntryExists(4));
    EXPECT_FALSE(db_.EntryExists(5));
    session.Commit();
}

TEST_F(SaveDatabaseTest, ClearBacklogAndDeleteEntryAddressRowsByNumber) {
    CreateFile();
    SaveSlot(1, *MakeHeader(1));
    SaveSlot(2, *MakeHeader(2));
    {
        PlainDb plain(Path());
        // Both rows get a backlog, and number 2 gets a second row. Number is not unique in the
        // schema, so DeleteEntry has to remove every row that carries it.
        ASSERT_EQ(plain.Exec("UPDATE entry SET backlog=x'01';"
                             "INSERT INTO entry(number, header) VALUES(2, x'00');"),  // two rows share 2
                  "");
    }
    SaveDatabaseSession session(db_);
    db_.ClearBacklog(1);
    db_.DeleteEntry(2);
    db_.DeleteEntry(50);  // no such row: nothing
    session.Commit();
    Rows rows = Entries();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "1");
    // The UPDATE above had put a byte into this column, so the NULL comes from ClearBacklog.
    EXPECT_EQ(rows[0][3], std::nullopt);
}

TEST_F(SaveDatabaseTest, ValueBlobOfOnlyTheFinalNulSetsNothing) {
    CreateFile();
    SaveSlot(3, *MakeHeader(3));
    {
        PlainDb plain(Path());
        ASSERT_EQ(plain.Exec("UPDATE entry SET value_data=x'00' WHERE number=3;"), "");
    }
    SaveDatabaseSession session(db_);
    VariableMap map;
    // The result is 1 although no variable was set, as it is for a blob with several variables. It
    // does not count them.
    EXPECT_EQ(db_.ReadValueData(3, map), 1);
    EXPECT_EQ(map.size(), 0u);
    session.Commit();
}

TEST_F(SaveDatabaseTest, FindFirstQuickSaveAnswersTheFirstRingSlotWithARow) {
    const struct {
        std::vector<int> numbers;
        int answer;
    } cases[] = {{{93, 95}, 92}, {{}, -1}, {{99}, 98}, {{90, 100, 1}, -1}, {{91, 99}, 90}};
    // The answer is the slot's number less one: rows 93 and 95 give 92. Numbers 91 and 99 are
    // inside the ring, 90 and 100 outside it, and -1 means that no ring slot has a row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::filesystem::remove(Path());
        CreateFile();
        for (int n : c.numbers) SaveSlot(n, *MakeHeader(n));
        SaveDatabaseSession session(db_);
        EXPECT_EQ(db_.FindFirstQuickSave(), c.answer);
        session.Commit();
    }
}

TEST_F(SaveDatabaseTest, RenumberAndUpdateCommentOfAMissingRowChangeNothing) {
    CreateFile();
    SaveSlot(1, *MakeHeader(1, "one"));
    SaveSlot(2, *MakeHeader(2, "two"));
    const Rows before = Entries();
    {
        SaveDatabaseSession session(db_);
        db_.RenumberEntry(5, 6);
        // The result is 1 even though there is no row 5, so a caller cannot learn from it whether
        // a comment was changed.
        EXPECT_EQ(db_.UpdateComment(5, "five"), 1);
        session.Commit();
    }
    EXPECT_EQ(Entries(), before);

    {
        SaveDatabaseSession session(db_);
        db_.RenumberEntry(1, 7);
        // The session sees its own change before the commit.
        EXPECT_FALSE(db_.EntryExists(1));
        EXPECT_TRUE(db_.EntryExists(7));
        session.Commit();
    }
    Rows rows = Entries();
    // Entries sorts by id, which renumbering keeps, so the row is still the first one.
    EXPECT_EQ(rows[0][1], "7");
    EXPECT_EQ(rows[0][2], before[0][2]);
}

TEST_F(SaveDatabaseTest, UpdateCommentReplacesOnlyTheCommentField) {
    const std::string sjis_a = test::Sjis("あ");
    const struct {
        const char* what;
        std::string comment;
        std::string stored;  // the comment field up to its NUL
    } cases[] = {
        {"short", "new", "new"},
        {"empty", "", ""},
        {"cut to 35 bytes", std::string(40, 'c'), std::string(35, 'c')},
        {"never half a character", std::string(34, 'c') + sjis_a, std::string(34, 'c')},
        {"a whole character at the end", std::string(33, 'c') + sjis_a, std::string(33, 'c') + sjis_a},
    };
    CreateFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The longer old comment makes sure that leftovers would show behind a shorter new one.
        SaveSlot(8, *MakeHeader(8, "an old, longer comment"));
        {
            SaveDatabaseSession session(db_);
            EXPECT_EQ(db_.UpdateComment(8, c.comment.c_str()), 1);
            session.Commit();
        }
        // MakeHeader without a comment leaves the field zeroed, so the comparison requires zeros
        // after the new text and an unchanged body.
        auto expected = MakeHeader(8);
        std::memcpy(expected->comment, c.stored.data(), c.stored.size());
        EXPECT_EQ(Entries()[0][2], HeaderBytes(*expected));
    }
}

TEST_F(SaveDatabaseTest, ShortHeadersAreAnErrorForReadAndPaddedByUpdateComment) {
    CreateFile();
    {
        PlainDb plain(Path());
        // Row 9 has a header of 7 bytes and row 11 has none. Number 10 is left out on purpose for
        // the case of a missing row.
        ASSERT_EQ(plain.Exec("INSERT INTO entry(number, header) VALUES(9, x'00000000414243');"
                             "INSERT INTO entry(number, header) VALUES(11, NULL);"),
                  "");
    }
    SaveDatabaseSession session(db_);
    auto header = std::make_unique<SAVEDATA2>();
    // A row of the wrong length is damaged (the database's own last message
    // would speak of the step that found the row).
    ExpectSaveError(Thrown([&] { db_.ReadHeader(9, header.get()); }), kDamagedSlotText);
    // A missing row is an error with the database's own message, distinct from the text for a
    // damaged one.
    ExpectSaveError(Thrown([&] { db_.ReadHeader(10, header.get()); }), u"no more rows available");
    AssertionCapture asserts;
    // A wrong length trips an assertion, but the update carries on and writes a header of full
    // size. That is why ReadHeader accepts the row afterwards.
    EXPECT_EQ(db_.UpdateComment(9, "Z"), 1);
    ASSERT_EQ(asserts.count(), 1u);
    EXPECT_EQ(asserts.reports()[0].expression, u"size == sizeof(SAVEDATA2)");
    EXPECT_EQ(db_.ReadHeader(9, header.get()), 1);
    EXPECT_EQ(std::string(header->comment), "Z");
    // The bytes the short header lacked were filled with zeros.
    EXPECT_EQ(test::HeaderBody(*header)[0], 0);
    EXPECT_EQ(db_.UpdateComment(11, "N"), 1);  // a NULL header too
    EXPECT_EQ(asserts.count(), 2u);
    EXPECT_EQ(db_.ReadHeader(11, header.get()), 1);
    EXPECT_EQ(std::string(header->comment), "N");
    session.Commit();
}

TEST_F(SaveDatabaseTest, NestedSessionsCommitOnlyAtTheOutermostClose) {
    CreateFile();
    // A second connection sees committed data only, which shows when the transaction really ends.
    PlainDb other(Path());
    SaveDatabaseSession outer(db_);
    db_.WriteHeader(1, MakeHeader(1).get());
    {
        SaveDatabaseSession inner(db_);
        EXPECT_EQ(db_.open_count(), 2);
        db_.WriteHeader(2, MakeHeader(2).get());
        // Closes the inner level and lowers the count from 2 to 1. The writes of both levels stay
        // pending.
        inner.Commit();
    }
    EXPECT_EQ(db_.open_count(), 1);
    EXPECT_EQ(other.Value("SELECT count(*) FROM entry;"), "0");
    outer.Commit();
    EXPECT_EQ(db_.open_count(), 0);
    // The connection is closed together with the outermost session and is not kept for the next
    // one.
    EXPECT_EQ(db_.connection(), nullptr);
    EXPECT_EQ(other.Value("SELECT count(*) FROM entry;"), "2");
}

TEST_F(SaveDatabaseTest, AnExceptionInsideASessionLeavesTheFileAsItWas) {
    CreateFile();
    SaveSlot(1, *MakeHeader(1));
    const Rows before = Entries();
    // A group of writes (a ring rotation, say) that fails half-way.
    EXPECT_THROW(
        {
            SaveDatabaseSession session(db_);
            db_.RenumberEntry(1, 2);
            {
                SaveDatabaseSession inner(db_);
                db_.WriteHeader(1, MakeHeader(9).get());
                throw std::runtime_error("failed half-way");
            }
        },
        std::runtime_error);
    EXPECT_EQ(db_.open_count(), 0);
    EXPECT_EQ(db_.connection(), nullptr);
    // Both changes are gone, the renumbering by the outer session and the header written by the
    // inner one, since the two levels share one transaction.
    EXPECT_EQ(Entries(), before);
    SaveSlot(3, *MakeHeader(3));  // the database is usable again
    EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(SaveDatabaseTest, AnAbandonedInnerSessionMakesTheOuterCommitFail) {
    CreateFile();
    SaveDatabaseSession outer(db_);
    db_.WriteHeader(1, MakeHeader(1).get());
    try {
        SaveDatabaseSession inner(db_);
        // Row 2 cannot be undone alone. Leaving the inner session by an exception dooms the whole
        // transaction, including rows 1 and 3.
        db_.WriteHeader(2, MakeHeader(2).get());
        throw std::runtime_error("inner save failed");
    } catch (const std::runtime_error&) {
        // the caller reports its failure and carries on
    }
    // The write itself still raises no error. The failure comes out at the outer commit.
    db_.WriteHeader(3, MakeHeader(3).get());
    ExpectSaveError(Thrown([&] { outer.Commit(); }), u"query aborted");
    // A commit that throws has still closed the session, so the rolled-back file can be examined
    // while outer is in scope.
    EXPECT_EQ(db_.open_count(), 0);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(SaveDatabaseTest, ASessionLeftWithoutCommitIsReportedAndRolledBack) {
    CreateFile();
    AssertionCapture asserts;
    {
        SaveDatabaseSession session(db_);
        db_.WriteHeader(1, MakeHeader(1).get());
    }
    // Just one report for the forgotten commit, and the destructor does the rollback without
    // throwing.
    EXPECT_EQ(asserts.count(), 1u);
    EXPECT_EQ(db_.open_count(), 0);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(SaveDatabaseTest, DamagedGlobalRowsNeverStopTheStart) {
    const std::string long_name(100, 'S');
    const struct {
        const char* what;
        const char* row;
        // The text NULL stands for an SQL NULL. Any other value is stored as these bytes.
        std::string value;  // nullopt-like: "NULL" sets the column to NULL
        int last_slot;
        std::u16string first_name;
        SceneNameList scenes;
        AlbumNameList album;
    } cases[] = {
        {"NULL COMMON keeps the live block", "COMMON", "NULL", -1, u"Default", {}, {}},
        {"short COMMON sets only what it holds", "COMMON", Bytes({5, 0, 0, 0}), 5, u"Default", {}, {}},
        {"long COMMON: its first 2308 bytes", "COMMON",
         Bytes({6, 0, 0, 0, 'Q', 0, 0, 0}) + std::string(3000, '\0'), 6, u"Q", {}, {}},
        {"name without terminator is cut to 63", "COMMON",
         Bytes({1, 0, 0, 0}) + [] {
             std::string s;
             // Fills all 64 units of the first name, which leaves none for a terminator. The
             // reader keeps 63 and ends the name there.
             for (int i = 0; i < 64; ++i) s += Bytes({'A', 0});
             return s;
         }(),
         1, std::u16string(63, u'A'), {}, {}},
        // The COMMON row below is whole: its (empty) names are read.
        {"NULL SCENE is an empty list", "SCENE", "NULL", -1, u"", {}, {}},
        {"NULL ALBUM is an empty list", "ALBUM", "NULL", -1, u"", {}, {}},
        {"unterminated name ends the list", "ALBUM", std::string("A01\0B0", 6), -1, u"", {}, {u"A01"}},
        {"long scene name read whole", "SCENE", long_name + std::string(2, '\0'), -1, u"",
         {std::u16string(100, u'S')}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Path());
        // Cleared before the file is made, because CreateFile stores the live block. The slot
        // number loaded by the previous case would otherwise be written into this one.
        ClearCommonData();
        CreateFile();
        {
            PlainDb plain(Path());
            const std::string sql = "UPDATE global SET value_bin=" + std::string(c.value == "NULL" ? "NULL" : "?") +
                                    " WHERE name='" + c.row + "';";
            // Bound as a parameter, so bytes such as NUL reach the column unchanged. For NULL the
            // statement has no placeholder and the cell passed is empty.
            plain.Query(sql, c.value == "NULL" ? Cell() : Cell(c.value));
        }
        ClearCommonData();
        // Seven letters and the terminator. Seeing Default after the start means that the row did
        // not supply a first name.
        std::memcpy(CommonData.firstName, u"Default", 8 * sizeof(char16_t));  // from the layout file
        SceneNameList scenes;
        AlbumNameList album;
        OpenSaveDatabase(scenes, album, db_);
        EXPECT_EQ(CommonData.lastSlot, c.last_slot);
        EXPECT_EQ(std::u16string(CommonData.firstName), c.first_name);
        EXPECT_EQ(scenes, c.scenes);
        EXPECT_EQ(album, c.album);
    }
}

TEST_F(SaveDatabaseTest, AFileWithoutTablesIsMadeAfresh) {
    const struct {
        const char* what;
        // Setting user_version gives a proper database file that has a header but no tables,
        // unlike the file of zero bytes.
        const char* setup;  // SQL run on the file first, or null for an empty file
    } cases[] = {{"zero bytes", nullptr}, {"a database without tables", "PRAGMA user_version=3;"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Path());
        if (c.setup) {
            PlainDb plain(Path());
            ASSERT_EQ(plain.Exec(c.setup), "");
        } else {
            folder_.Write("save.dat", std::string());
        }
        CommonData.lastSlot = 2;
        // The live values must survive: making the file afresh writes them out and does not reset
        // them.
        SceneNameList scenes{u"KEEP"};
        AlbumNameList album;
        OpenSaveDatabase(scenes, album, db_);
        PlainDb plain(Path());
        EXPECT_EQ(plain.Value("SELECT count(*) FROM global;"), "3");
        EXPECT_EQ(plain.Value("SELECT value_bin FROM global WHERE id=1;"), std::string("KEEP\0\0", 6));
    }
}

TEST_F(SaveDatabaseTest, AFileHoldingOtherDataIsNeverOverwritten) {
    {
        PlainDb plain(Path());
        ASSERT_EQ(plain.Exec("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');"), "");
    }
    SceneNameList scenes;
    AlbumNameList album;
    // The file has a table, so it is not taken for an empty one. The missing global is reported
    // and no tables are added.
    ExpectSaveError(Thrown([&] { OpenSaveDatabase(scenes, album, db_); }), u"no such table: global");
    EXPECT_EQ(db_.open_count(), 0);
    {
        PlainDb plain(Path());
        EXPECT_EQ(plain.Value("SELECT group_concat(name) FROM sqlite_master;"), "notes");
        EXPECT_EQ(plain.Value("SELECT text FROM notes;"), "mine");
    }

    const std::string text = "not a database, but somebody's file\n";
    std::filesystem::remove(Path());
    folder_.Write("save.dat", text);
    ExpectSaveError(Thrown([&] { OpenSaveDatabase(scenes, album, db_); }), u"file is not a database");
    // Compared byte by byte, since even a failed attempt to open the file must not write to it.
    EXPECT_EQ(*ReadWholeFile(folder_.U16("save.dat")), std::vector<uint8_t>(text.begin(), text.end()));
}

TEST_F(SaveDatabaseTest, AFileThatCannotBeOpenedEndsTheGameWithItsMessage) {
    // SQLite creates a missing file but not a missing folder, so the open fails.
    db_.SetFolder(folder_.U16("missing/folder"));
    SceneNameList scenes;
    AlbumNameList album;
    ExpectSaveError(Thrown([&] { OpenSaveDatabase(scenes, album, db_); }), U("セーブファイルを開けません\n"));
    // A failed open must not leave a session counted, or later sessions would take themselves for
    // nested ones.
    EXPECT_EQ(db_.open_count(), 0);
    EXPECT_EQ(db_.connection(), nullptr);
}

TEST_F(SaveDatabaseTest, ALockHeldByAnotherProgramFailsTheWriteAfterTheBusyTimeout) {
    CreateFile();
    PlainDb other(Path());
    // An exclusive lock keeps other connections from reading as well as from writing.
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE;"), "");
    const auto start = std::chrono::steady_clock::now();
    ExpectSaveError(Thrown([&] { SaveSlot(1, *MakeHeader(1)); }), u"database is locked");
    // The limit is far above the short timeout from SetUp. It catches a wait that ignores the
    // setting without depending on exact timing.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(db_.open_count(), 0);
    // Released before Entries, whose own connection would also be locked out.
    ASSERT_EQ(other.Exec("COMMIT;"), "");
    EXPECT_TRUE(Entries().empty());
    SaveSlot(1, *MakeHeader(1));  // works once the lock is gone
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(SaveDatabaseTest, AFailedCommitIsReportedAndRolledBack) {
    CreateFile();
    PlainDb reader(Path());
    // A reader inside its transaction keeps its shared lock, so the commit
    // cannot take the file.
    ASSERT_EQ(reader.Exec("BEGIN; SELECT count(*) FROM entry;"), "");
    SaveDatabaseSession session(db_);
    // The write succeeds, because a reader does not hinder a writer until the changes have to go
    // into the file.
    db_.WriteHeader(1, MakeHeader(1).get());
    // The commit needs the file for itself and gives up after the busy timeout. The session is
    // then closed and its changes are dropped, not kept for another attempt.
    ExpectSaveError(Thrown([&] { session.Commit(); }), u"database is locked");
    EXPECT_EQ(db_.open_count(), 0);
    ASSERT_EQ(reader.Exec("COMMIT;"), "");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(SaveDatabaseTest, OperationsOutsideASessionAreRefused) {
    AssertionCapture asserts;
    // Without a session there is no open connection. The call asserts once and then throws, so it
    // does not answer false as if the row were merely absent.
    ExpectSaveError(Thrown([&] { db_.EntryExists(1); }), u"bad parameter or other API misuse");
    EXPECT_EQ(asserts.count(), 1u);
}

}  // namespace
}  // namespace nesu
