// The faults a player may meet after playing once: a damaged save.dat, a
// settings folder that cannot be made, save.dat locked by another program,
// a read-only save.dat of an earlier version, a damaged slot header, a
// scenario that does not compile and a missing archive. Each run ends with its clear message
// boxes and its exit code, and leaves every file that was there before
// byte for byte as it was (and adds none). A save.dat without its slot
// table is the one that starts: its global rows are read and written back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/play/dialog_log.h"
#include "tests/play/play_run.h"

namespace nesu::test {
namespace {

// Every file under a folder: its path from the folder on, and its bytes.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) return files;
    if (!fs::is_directory(root)) {
        files[""] = ReadText(root);
        return files;
    }
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) files[fs::relative(e.path(), root).string()] = ReadText(e.path());
    return files;
}

// The names of the files that differ between two snapshots (changed, gone
// or new).
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end()) names.push_back(name + " (gone)");
        else if (it->second != bytes) names.push_back(name + " (changed)");
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) names.push_back(name + " (new)");
    return names;
}

// The one message box of a run that ended by a fault, as the headless
// backend logs it ("CAPTION": TEXT -> ANSWER, line breaks as \n).
std::string OnlyBox(const ProgramResult& r) {
    const std::vector<std::string> boxes = r.Boxes();
    EXPECT_EQ(boxes.size(), 1u) << r.err;
    return boxes.empty() ? "" : boxes.back();
}

// The start of the report of an error that stopped the game.
const std::string kReportStart = "\"Ostrevane 体験版 Exception Error\": Type: 0\\nSource: ";

// A first game: the settings folder made, a save in the third slot, and
// the close box. What it leaves is what the faults meet.
void PlayOnceAndSave(ProgramRun& run) {
    run.script = PlayScript({"to_title.txt", "new_game.txt", "save_in_slot_3.txt"});
    const ProgramResult r = run.Run();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("after-save")) << r.err;
    const SaveData save = ReadSaveData(run.SettingsFolder() / "save.dat");
    ASSERT_EQ(save.Numbers(), std::vector<int>{3});
    ASSERT_EQ(ReadSlotHeader(save.Slot(3)->header).comment, Cp932("古いセーブ"));
}

// The first page of save.dat's table `name`, as SQLite numbers pages from 1.
int RootPage(const fs::path& save_dat, const std::string& name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(save_dat.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    int page = 0;
    if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name=?;", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) page = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return page;
}

TEST(Faults, ADamagedSaveDatStopsTheGameBeforeTheTitleWithItsReportAndChangesNothing) {
    const struct {
        const char* what;
        // Damages the played save.dat, given its global table's first page.
        std::function<void(const fs::path&, int)> damage;
        std::string message;
    } cases[] = {
        {"not a database at all",
         [](const fs::path& file, int) { WriteText(file, std::string(fs::file_size(file), 'x')); },
         "file is not a database"},
        {"the global rows' page overwritten",
         [](const fs::path& file, int page) {
             std::string bytes = ReadText(file);
             const size_t page_size = static_cast<size_t>(static_cast<uint8_t>(bytes[16]) << 8 | static_cast<uint8_t>(bytes[17]));
             const size_t first = static_cast<size_t>(page - 1) * page_size;
             std::fill(bytes.begin() + static_cast<long>(first), bytes.begin() + static_cast<long>(first + page_size), '\xFF');
             WriteText(file, bytes);
         },
         "database disk image is malformed"},
        {"a database of another program",
         [](const fs::path& file, int) {
             fs::remove(file);
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES('x');", nullptr,
                                    nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         },
         "no such table: global"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(PlayOnceAndSave(run));
        const fs::path save_dat = run.SettingsFolder() / "save.dat";
        const int page = RootPage(save_dat, "global");
        ASSERT_GT(page, 1);
        c.damage(save_dat, page);
        const auto before = Files(run.Path("docs"));

        run.script = std::string("15 mark splash\n") + PlayScript("to_title.txt");
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_TRUE(r.Reached("splash")) << r.err;
        EXPECT_FALSE(r.Reached("title")) << "the session stops as it reads the saved globals";
        const std::string box = OnlyBox(r);
        EXPECT_EQ(box.rfind(kReportStart + "script/scr_gui\\n", 0), 0u) << box;
        EXPECT_NE(box.find("\\nMessage: " + c.message + " -> ok"), std::string::npos) << box;
        EXPECT_TRUE(r.Logged("Exception Error:\n    Type: 0\n")) << r.err;
        EXPECT_EQ(Changed(before, Files(run.Path("docs"))), std::vector<std::string>{})
            << "save.dat is kept as it was, and nesu.ini written back the same";
    }
}

TEST(Faults, ASettingsFolderThatCannotBeMadeEndsTheProgramWithItsBoxBeforeAnythingIsWritten) {
    // Where a file stands in the settings folder's path.
    for (const std::string file : {"docs/brindlecot", "docs/brindlecot/nesu_trial"}) {
        SCOPED_TRACE(file);
        ProgramRun run;
        WriteText(run.Path(file), "a file where a folder goes\n");
        const auto before = Files(run.Path("docs"));
        run.script = "0 mark started\n";
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(OnlyBox(r), "\"エラー\": Error: 無効なディレクトリ名です。(" + run.Path("docs").string() +
                                  "/brindlecot/nesu_trial/) -> ok");
        EXPECT_FALSE(r.Logged("DirectX")) << "the engine never started";
        EXPECT_EQ(Changed(before, Files(run.Path("docs"))), std::vector<std::string>{});
    }
}

TEST(Faults, ADocumentsFolderThatIsAFileLeavesTheSettingsBesideTheProgram) {
    GameLayout layout;
    layout.PutDemoArchives("data");
    ProgramRun run;
    run.program = layout.Program();
    WriteText(run.Path("docs"), "a file where the documents folder goes\n");
    run.script = PlayScript({"to_title.txt", "leave_at_title.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Reached("title")) << r.err;
    EXPECT_TRUE(r.Boxes().empty()) << r.err;
    EXPECT_EQ(ReadText(run.Path("docs")), "a file where the documents folder goes\n");
    EXPECT_NE(ReadText(layout.Path("bin/nesu.ini")).find("[nesu]\nFullScreen=0\n"), std::string::npos);
    EXPECT_TRUE(ReadSaveData(layout.Path("bin/save.dat")).opened);
}

// Another program's hold on save.dat: a connection of this test process
// inside a transaction that took the lock.
class SaveDatLock {
public:
    SaveDatLock(const fs::path& path, const char* begin) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, begin, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    }
    ~SaveDatLock() {
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    SaveDatLock(const SaveDatLock&) = delete;
    SaveDatLock& operator=(const SaveDatLock&) = delete;

private:
    sqlite3* db_ = nullptr;
};

TEST(Faults, ASaveWhileAnotherProgramHoldsSaveDatFailsVisiblyAndTheOldSlotStays) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(PlayOnceAndSave(run));
    const fs::path save_dat = run.SettingsFolder() / "save.dat";
    const auto before = Files(run.Path("docs"));
    ProgramResult r;
    {
        // A write lock: the game reads, but every write waits for the busy
        // timeout and fails.
        SaveDatLock lock(save_dat, "BEGIN IMMEDIATE;");
        // The quit's Yes, then Cancel for the closing write.
        std::string script = PlayScript({"to_title.txt", "new_game.txt", "save_over_slot_3.txt"});
        const std::string quit = "+0 close\n+0 answer yes\n";
        ASSERT_NE(script.find(quit), std::string::npos);
        script.insert(script.find(quit) + quit.size(), "+0 answer cancel\n");
        run.script = script;
        r = run.Run();
    }
    EXPECT_TRUE(r.Reached("after-save")) << r.err;
    const std::vector<std::string> boxes = r.Boxes();
    ASSERT_EQ(boxes.size(), 5u) << r.err;
    EXPECT_EQ(boxes[0], "\"上書き\": 3番のデータに上書きしてもよろしいですか？ -> yes");
    EXPECT_EQ(boxes[1], "\"エラー\": セーブできませんでした。\\ndatabase is locked -> ok") << "the save failed visibly";
    EXPECT_EQ(boxes[2], "\"終了\": 終了してもよろしいですか？ -> yes");
    // The globals the session writes at its end cannot be written either:
    // the player is asked, gives up, and the game ends with the report.
    EXPECT_EQ(boxes[3], "\"エラー\": セーブデータを書き込めませんでした。\\ndatabase is locked -> cancel");
    EXPECT_EQ(boxes[4].rfind(kReportStart + "script/scr_gui\\n", 0), 0u) << boxes[4];
    EXPECT_NE(boxes[4].find("\\nMessage: database is locked -> ok"), std::string::npos) << boxes[4];
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Changed(before, Files(run.Path("docs"))), std::vector<std::string>{});
    const SaveData save = ReadSaveData(save_dat);
    ASSERT_EQ(save.Numbers(), std::vector<int>{3});
    EXPECT_EQ(ReadSlotHeader(save.Slot(3)->header).comment, Cp932("古いセーブ")) << "the old slot";
}

TEST(Faults, SaveDatLockedFromBeforeTheStartStopsTheGameAfterTheBusyTimeoutWithItsReport) {
    // An exclusive lock keeps even the reads of the session's start out.
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(PlayOnceAndSave(run));
    const auto before = Files(run.Path("docs"));
    ProgramResult r;
    {
        SaveDatLock lock(run.SettingsFolder() / "save.dat", "BEGIN EXCLUSIVE;");
        run.script = std::string("15 mark splash\n") + PlayScript("to_title.txt");
        r = run.Run();
    }
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.Reached("splash")) << r.err;
    EXPECT_FALSE(r.Reached("title"));
    const std::string box = OnlyBox(r);
    EXPECT_EQ(box.rfind(kReportStart + "script/scr_gui\\n", 0), 0u) << box;
    EXPECT_NE(box.find("\\nMessage: database is locked -> ok"), std::string::npos) << box;
    EXPECT_EQ(Changed(before, Files(run.Path("docs"))), std::vector<std::string>{});
}

// Runs SQL on save.dat as another program would.
void ChangeSaveDat(const fs::path& save_dat, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(save_dat.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The names in save.dat's schema, in the order they were made.
std::string SchemaNames(const fs::path& save_dat) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(save_dat.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string names;
    if (sqlite3_prepare_v2(db, "SELECT group_concat(name) FROM sqlite_master;", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        names = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return names;
}

// A save.dat made before the slot-number index existed, read-only: the game
// starts and plays as before (without the index); the closing write asks,
// Retry asks again while the file stays read-only, Cancel ends the game
// with the report. No byte of the file changes.
TEST(Faults, AReadOnlySaveDatWithoutTheSlotIndexPlaysAndAsksAtTheClosingWrite) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(PlayOnceAndSave(run));
    const fs::path save_dat = run.SettingsFolder() / "save.dat";
    ASSERT_NO_FATAL_FAILURE(ChangeSaveDat(save_dat, "DROP INDEX entry_number;"));
    fs::permissions(save_dat, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = Files(run.Path("docs"));

    run.honourFileModes = true;
    run.script = PlayScript({"to_title.txt", "new_game.txt"}) +
                 "pixel 760 570 0xFFF4D8 mark page-1\n"
                 "+0 close\n+0 answer yes\n+0 answer retry\n+0 answer cancel\n";
    const ProgramResult r = run.Run();
    if (r.exitCode == ProgramRun::kCannotHonourFileModes) GTEST_SKIP() << "root's file capabilities cannot be dropped here";
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.Reached("page-1")) << r.err;
    EXPECT_TRUE(r.Logged("save.dat: the slot rows are read without their index (attempt to write a readonly database)\n"))
        << r.err;
    const std::vector<std::string> boxes = r.Boxes();
    ASSERT_EQ(boxes.size(), 4u) << r.err;
    EXPECT_EQ(boxes[0], "\"終了\": 終了してもよろしいですか？ -> yes");
    const std::string asked = "\"エラー\": セーブデータを書き込めませんでした。\\nattempt to write a readonly database -> ";
    EXPECT_EQ(boxes[1], asked + "retry");
    EXPECT_EQ(boxes[2], asked + "cancel");
    EXPECT_EQ(boxes[3].rfind(kReportStart + "script/scr_gui\\n", 0), 0u) << boxes[3];
    EXPECT_NE(boxes[3].find("\\nMessage: attempt to write a readonly database -> ok"), std::string::npos) << boxes[3];
    EXPECT_EQ(Changed(before, Files(run.Path("docs"))), std::vector<std::string>{});
}

// A save.dat without its slot table: the start reads the global rows, the
// game goes to the title, and the closing write stores them without making
// the table or the index.
TEST(Faults, ASaveDatWithoutItsSlotTableStillStartsWithItsGlobals) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(PlayOnceAndSave(run));
    const fs::path save_dat = run.SettingsFolder() / "save.dat";
    const std::vector<int> read = ReadSaveData(save_dat).ReadPages();
    ASSERT_FALSE(read.empty());
    ASSERT_NO_FATAL_FAILURE(ChangeSaveDat(save_dat, "DROP TABLE entry;"));

    run.script = PlayScript({"to_title.txt", "leave_at_title.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Reached("title")) << r.err;
    EXPECT_TRUE(r.Boxes().empty()) << r.err;
    EXPECT_TRUE(r.Logged("save.dat: the slot rows are read without their index (no such table: main.entry)\n")) << r.err;
    EXPECT_EQ(SchemaNames(save_dat), "global");
    EXPECT_EQ(ReadSaveData(save_dat).ReadPages(), read) << "the read flags were read and written back";
}

// A quick save whose music record has lost its terminator (a header of the
// right length that cannot be resumed from): the quick load refuses it with
// its box and leaves the player at the title, whose load dialog lists it as
// damaged and does not take it.
TEST(Faults, AQuickSaveWithADamagedHeaderIsListedAsDamagedAndNeverLoads) {
    ProgramRun run;
    run.script = PlayScript({"to_title.txt", "new_game.txt"}) +
                 "pixel 760 570 0xFFF4D8 mark page-1\n"
                 "+0 move 776 524\n+1 button-down left\n+1 button-up left\n+0 move 400 300\n"
                 "+130 mark saved\n+0 close\n+0 answer yes\n";
    ProgramResult r = run.Run();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("saved")) << r.err;
    const fs::path save_dat = run.SettingsFolder() / "save.dat";
    ASSERT_EQ(ReadSaveData(save_dat).Numbers(), std::vector<int>{91});
    // The music record (offset 65700): kind 1 and 31 bytes of name.
    std::string damaged = ReadSaveData(save_dat).Slot(91)->header;
    ASSERT_EQ(damaged.size(), 65796u);
    damaged.replace(65700, 32, "\x01" + std::string(31, 'M'));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(save_dat.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE entry SET header=? WHERE number=91;", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_blob(st, 1, damaged.data(), static_cast<int>(damaged.size()), SQLITE_STATIC);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    run.script = PlayScript({"to_title.txt", "new_game.txt"}) +
                 "pixel 760 570 0xFFF4D8 mark page-1\n"
                 // ロード in the window, はい to its question.
                 "+5 move 776 548\n+1 button-down left\n+1 button-up left\n"
                 "+10 move 336 210\n+2 button-down left\n+1 button-up left\n+0 move 400 300\n"
                 // Back at the title: ロード; the damaged line is chosen in vain.
                 "pixel 400 300 0xA38576 mark title-again\n"
                 "+0 move 640 416\n+1 button-down left\n+1 button-up left\n+0 move 400 300\n"
                 "dialog dialog show 1021\n+0 dialog double-click 1021 90\n+0 dialog show 1\n+0 dialog click 2\n"
                 // 終了 on the title.
                 "+5 move 640 560\n+1 button-down left\n+1 button-up left\n+60 mark after-leave\n";
    r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Reached("title-again")) << r.err;
    EXPECT_EQ(r.Boxes(), std::vector<std::string>{"\"エラー\": ロードできませんでした。\\nデータが壊れています -> ok"});
    const std::vector<std::string> lines = DialogShown(r.err, "ロード", 1021, 0);
    ASSERT_EQ(lines.size(), 100u) << r.err;
    EXPECT_EQ(lines[91], "90:  91 ****/**/** **:**:** データが壊れています");
    EXPECT_EQ(DialogShown(r.err, "ロード", 1), std::vector<std::string>{"&OK disabled"}) << "not loadable";
    EXPECT_EQ(ReadSaveData(save_dat).Slot(91)->header, damaged);
}

// The demo laid out for development mode: system.saf in data/, and the
// other two archives as the loose folders that stand in for them.
void PutLooseDemo(GameLayout& layout) {
    layout.PutDemoArchives("data", {"system.saf"});
    layout.UnpackDemoArchive("script.saf", "data/script/data");
    layout.UnpackDemoArchive("sound.saf", "data/script/sound");
}

TEST(Faults, AScenarioThatDoesNotCompileInDevelopmentModeStopsTheGameWithItsReport) {
    GameLayout layout;
    PutLooseDemo(layout);
    ProgramRun run;
    run.program = layout.Program();
    ASSERT_NO_FATAL_FAILURE(PlayOnceAndSave(run));

    // A jump without its label, in place of a line of the scenario.
    const fs::path start = layout.Path("data/script/data/_start.txt");
    std::string text = ReadText(start);
    const size_t at = text.find(".S1M");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 4, ".JMP");
    WriteText(start, text);
    // The report names the line the parser stands on: the jump's line end,
    // the token it cannot take, has been read.
    const int line = 2 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    const auto docs_before = Files(run.Path("docs"));
    const auto game_before = Files(layout.Path("data"));

    run.script = std::string("15 mark splash\n") + PlayScript("to_title.txt");
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.Reached("splash")) << r.err;
    EXPECT_FALSE(r.Reached("title"));
    EXPECT_EQ(OnlyBox(r), kReportStart + "_start.txt\\nLine: " + std::to_string(line) +
                              "\\nPtr: 0000000000000000\\nMessage: syntax error -> ok");
    EXPECT_EQ(Changed(docs_before, Files(run.Path("docs"))), std::vector<std::string>{});
    EXPECT_EQ(Changed(game_before, Files(layout.Path("data"))), std::vector<std::string>{});
}

TEST(Faults, AMissingArchiveIsNamedInOneBoxAndEndsTheProgramWithExitCode1) {
    for (const std::string missing : {"script.saf", "sound.saf"}) {
        SCOPED_TRACE(missing);
        GameLayout layout;
        layout.PutDemoArchives("data");
        ProgramRun run;
        run.program = layout.Program();
        ASSERT_NO_FATAL_FAILURE(PlayOnceAndSave(run));
        fs::remove(layout.Path("data/" + missing));
        const auto docs_before = Files(run.Path("docs"));
        const auto game_before = Files(layout.Path("data"));

        run.script = "0 mark started\n";
        const ProgramResult r = run.Run();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(OnlyBox(r), "\"エラー\": データがありません。\\n" + layout.Path("data/" + missing).string() + " -> ok");
        EXPECT_FALSE(r.Logged("Exception Error")) << r.err;
        EXPECT_EQ(Changed(docs_before, Files(run.Path("docs"))), std::vector<std::string>{});
        EXPECT_EQ(Changed(game_before, Files(layout.Path("data"))), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace nesu::test
