// Arbitrary rows of save.dat, read the way the game reads them: the global
// rows at the start of a session, the load dialog's list with the preview
// of each slot and a comment rewrite, the quick-load search, and the load of
// every slot. No crash, and what the game writes back reads the same: the
// global rows after SaveGlobals, a loaded slot after it is saved again.
//
// The input is a run of records, each a tag byte, a 16-bit little-endian
// length and that many bytes:
//   tag 0, 1, 2   value_bin of COMMON, SCENE, ALBUM (no record: NULL)
//   tag 3         a slot row: a byte giving its number (1..6, or 91..99
//                 with the top bit), a byte of flags, then the header:
//                 flag 1: the bytes are the whole header, of any length;
//                 else a header of the right length, all zero but for the
//                 bytes given: the first 100 over offsets 0..99 (comment,
//                 time, page, thumbnail header), the next 160 over the
//                 five page-state records
//   tag 4         value_data of the last slot row
//   tag 5         a byte: 0 drops the table global, 1 the table entry,
//                 2 deletes the row COMMON
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "lib/debug.h"
#include "lib/exception.h"
#include "lib/text.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "script/dialogs/save_load_dialog.h"
#include "script/records/save_database.h"
#include "script/saves/save_slots.h"
#include "script/state/game_state.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"

namespace {

using namespace nesu;

constexpr int kListedSlots = 6;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

struct Slot {
    int number = 0;
    std::vector<uint8_t> header;
    bool hasValues = false;
    std::vector<uint8_t> values;
};

struct Rows {
    bool has[3] = {};
    std::vector<uint8_t> global[3];  // COMMON, SCENE, ALBUM
    std::vector<Slot> slots;
    bool dropGlobal = false, dropEntry = false, deleteCommon = false;
};

Rows ParseInput(const uint8_t* data, size_t size) {
    Rows rows;
    size_t at = 0;
    while (at + 3 <= size && rows.slots.size() < 24) {
        const uint8_t tag = data[at];
        size_t n = data[at + 1] | size_t{data[at + 2]} << 8;
        at += 3;
        n = std::min(n, size - at);
        const uint8_t* p = data + at;
        at += n;
        switch (tag % 6) {
            case 0:
            case 1:
            case 2:
                rows.has[tag % 6] = true;
                rows.global[tag % 6].assign(p, p + n);
                break;
            case 3: {
                if (n < 2) break;
                Slot s;
                s.number = p[0] & 0x80 ? 91 + (p[0] & 0x7F) % 9 : 1 + p[0] % kListedSlots;
                if (p[1] & 1) {
                    s.header.assign(p + 2, p + n);
                } else {
                    s.header.assign(sizeof(SAVEDATA2), 0);
                    const size_t body = n - 2;
                    std::memcpy(s.header.data(), p + 2, std::min<size_t>(body, 100));
                    if (body > 100)
                        std::memcpy(s.header.data() + offsetof(SAVEDATA2, pageState), p + 102,
                                    std::min<size_t>(body - 100, sizeof(PAGESTATE) * PAGE_RECORD_COUNT));
                }
                rows.slots.push_back(std::move(s));
                break;
            }
            case 4:
                if (!rows.slots.empty()) {
                    rows.slots.back().hasValues = true;
                    rows.slots.back().values.assign(p, p + n);
                }
                break;
            case 5:
                if (n >= 1) {
                    rows.dropGlobal |= p[0] % 3 == 0;
                    rows.dropEntry |= p[0] % 3 == 1;
                    rows.deleteCommon |= p[0] % 3 == 2;
                }
                break;
        }
    }
    return rows;
}

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

void Run(sqlite3* db, const char* sql, const std::vector<uint8_t>* blob, int number = 0,
         const std::vector<uint8_t>* blob2 = nullptr) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
    int i = 1;
    if (number) sqlite3_bind_int(st, i++, number);
    for (const std::vector<uint8_t>* b : {blob, blob2}) {
        if (b == nullptr) continue;
        // An empty blob, not NULL.
        sqlite3_bind_blob(st, i++, b->empty() ? "" : static_cast<const void*>(b->data()), static_cast<int>(b->size()),
                          SQLITE_STATIC);
    }
    if (sqlite3_step(st) != SQLITE_DONE) std::abort();
    sqlite3_finalize(st);
}

void WriteFile(const std::string& path, const Rows& rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
    Exec(db, "BEGIN;");
    Exec(db, "CREATE TABLE global (id INTEGER PRIMARY KEY, name TEXT, value_text TEXT, value_bin BLOB);");
    Exec(db, "CREATE TABLE entry (id INTEGER PRIMARY KEY, number INTEGER, header BLOB, backlog BLOB, value_data BLOB);");
    Exec(db, "INSERT INTO global(name) VALUES('SCENE');");
    Exec(db, "INSERT INTO global(name) VALUES('ALBUM');");
    Exec(db, "INSERT INTO global(name) VALUES('COMMON');");
    const char* names[3] = {"COMMON", "SCENE", "ALBUM"};
    for (int g = 0; g < 3; ++g) {
        if (!rows.has[g]) continue;
        const std::string sql = std::string("UPDATE global SET value_bin=? WHERE name='") + names[g] + "';";
        Run(db, sql.c_str(), &rows.global[g]);
    }
    for (const Slot& s : rows.slots) {
        Run(db, "INSERT INTO entry(number,header) VALUES(?,?);", &s.header, s.number);
        if (s.hasValues) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "UPDATE entry SET value_data=? WHERE id=last_insert_rowid();", -1, &st, nullptr);
            sqlite3_bind_blob(st, 1, s.values.empty() ? "" : static_cast<const void*>(s.values.data()),
                              static_cast<int>(s.values.size()), SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_DONE) std::abort();
            sqlite3_finalize(st);
        }
    }
    if (rows.dropGlobal) Exec(db, "DROP TABLE global;");
    if (rows.dropEntry) Exec(db, "DROP TABLE entry;");
    if (rows.deleteCommon && !rows.dropGlobal) Exec(db, "DELETE FROM global WHERE name='COMMON';");
    Exec(db, "COMMIT;");
    sqlite3_close(db);
}

const std::string& Folder() { return fuzz::ScratchFolder("nesu_fuzz_save"); }

void RemoveFile() {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((Folder() + "/save.dat" + suffix).c_str());
}

// The variables of a map as name and value, in iteration order.
std::vector<std::pair<std::u16string, int32_t>> Contents(const TextScript::VariableMap& map) {
    std::vector<std::pair<std::u16string, int32_t>> out;
    for (const auto& [key, v] : map.entries()) out.emplace_back(v->name, v->value);
    return out;
}

void ResetGame() {
    for (PAGESTATE& p : PageState) p = PAGESTATE{};
    TextScript::CurrentPage = 0;
    StartPage = -1;
    TextScript::ScriptVariables.Clear();
    TextScript::SavedVariables.Clear();
    ClearCommonData();
}

// The load dialog over the first slots: the line of every slot row
// selected (its preview drawn), the comment of the last one selected
// rewritten, then a double click on each of them until one loads. Answers
// the slot chosen, or -1.
int RunLoadDialog(platform::HeadlessPlatform& platform, const Rows& rows) {
    for (const Slot& s : rows.slots) {
        if (s.number > kListedSlots) continue;
        const int index = s.number - 1;
        platform.PushDialogHandler([index](platform::HeadlessDialog& d) { d.SelectLine(IDC_SLOT_LIST, index); });
    }
    platform.PushDialogHandler([](platform::HeadlessDialog& d) {
        d.Type(IDC_SLOT_COMMENT, u"コメント");
        d.Click(IDC_SLOT_REWRITE);
    });
    for (const Slot& s : rows.slots) {
        if (s.number > kListedSlots) continue;
        const int index = s.number - 1;
        platform.PushDialogHandler([index](platform::HeadlessDialog& d) { d.DoubleClickLine(IDC_SLOT_LIST, index); });
    }
    const SaveLoadDialogRecord record{kLoadMode, kListedSlots, CommonData.lastSlot};
    SaveLoadDlgProc proc(record);
    int result = -1;
    try {
        result = platform.dialogs().RunDialog(platform::Owner::kMainWindow, SaveLoadDialogTemplate(), proc);
    } catch (const ExceptionHandle&) {
        return -1;
    }
    return result;
}

// The bytes of a page-state record that count: up to its first NUL.
std::string_view Counted(const PAGESTATE& r) {
    const auto* p = reinterpret_cast<const char*>(&r);
    return {p, strnlen(p, sizeof r)};
}

// Loads the slot; when it loads, saves it again as the slot after the
// listed ones and checks that loading that gives the same page, records and
// variables.
void LoadAndSaveAgain(int number) {
    if (!LoadSlot(number)) return;
    const int page = StartPage;
    PAGESTATE records[PAGE_RECORD_COUNT];
    std::memcpy(records, PageState, sizeof records);
    for (const PAGESTATE& r : records) Check(std::memchr(&r, 0, sizeof r) != nullptr);
    const auto variables = Contents(TextScript::ScriptVariables);
    Check(Contents(TextScript::SavedVariables) == variables);

    TextScript::CurrentPage = page;
    if (!SaveSlot(kListedSlots + 1, u"")) return;
    for (PAGESTATE& p : PageState) p = PAGESTATE{};
    TextScript::ScriptVariables.Clear();
    Check(LoadSlot(kListedSlots + 1));
    Check(StartPage == page);
    for (int r = 0; r < PAGE_RECORD_COUNT; ++r) Check(Counted(records[r]) == Counted(PageState[r]));
    Check(Contents(TextScript::ScriptVariables) == variables);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::QuietTargetOutput(argc, argv);
    SetAssertionHandler([](const AssertionReport&) {});
    SetDebugSink([](std::u16string_view) {});
    TheSaveDatabase.SetFolder(Utf8ToUtf16(Folder()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Rows rows = ParseInput(data, size);
    RemoveFile();
    WriteFile(Folder() + "/save.dat", rows);

    platform::HeadlessPlatform platform;
    platform::ScopedCurrentPlatform current(&platform);
    ResetGame();

    SceneNameList scenes;
    AlbumNameList album;
    bool opened = false;
    try {
        OpenSaveDatabase(scenes, album);
        opened = true;
    } catch (const ExceptionHandle&) {
    }
    if (opened) {
        for (const std::u16string& s : scenes) Check(!s.empty());
        for (const std::u16string& a : album) Check(!a.empty());
        // What the session writes back reads the same.
        const COMMONDATA common = CommonData;
        try {
            SaveGlobals(scenes, album);
            SceneNameList scenes2;
            AlbumNameList album2;
            ClearCommonData();
            OpenSaveDatabase(scenes2, album2);
            Check(scenes2 == scenes && album2 == album);
            Check(std::memcmp(&common, &CommonData, sizeof common) == 0);
        } catch (const ExceptionHandle&) {
        }
    }

    const int chosen = RunLoadDialog(platform, rows);
    if (chosen >= 0) LoadAndSaveAgain(chosen + 1);
    const int quick = FindQuickSave();
    if (quick >= 0) LoadAndSaveAgain(quick + 1);
    for (const Slot& s : rows.slots) LoadAndSaveAgain(s.number);

    while (TheSaveDatabase.open_count() > 0) TheSaveDatabase.Abandon();
    ResetGame();
    return 0;
}
