// What the save benchmarks share: temporary folders with a save database,
// and the plain SQLite calls of their anchors.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/text.h"
#include "script/records/save_database.h"

namespace nesu::bench {

class Folder {
public:
    explicit Folder(const char* name) {
        path_ = std::filesystem::temp_directory_path() / ("nesu_bench_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    std::u16string U16() const { return Utf8ToUtf16(path_.string()); }

private:
    std::filesystem::path path_;
};

// A folder with a save database made by the game's own code: a database
// of its own, or the one given (the game's, for code that uses it).
struct SaveFile {
    explicit SaveFile(const char* name, SaveDatabase* use = nullptr) : folder(name), db(use ? *use : own) {
        db.SetFolder(folder.U16());
        SaveDatabaseSession session(db);
        db.CreateTables();
        session.Commit();
    }
    Folder folder;
    SaveDatabase own;
    SaveDatabase& db;
};

inline bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// One statement through the plain calls: prepare, bind, one step, finalize.
// Returns the step's result, or the failing call's.
template <class Bind>
int RunPlain(sqlite3* db, const char16_t* sql, Bind bind) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare16_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    bind(st);
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc;
}

// The plain minimum: the whole row in one INSERT; a row of the slot is
// replaced.
inline bool PlainInsert(sqlite3* db, int number, const SAVEDATA2& header, const std::vector<uint8_t>& blob) {
    return RunPlain(db, u"INSERT OR REPLACE INTO entry(id,number,header,backlog,value_data) VALUES(?1,?1,?2,NULL,?3);",
                    [&](sqlite3_stmt* st) {
                        sqlite3_bind_int(st, 1, number);
                        sqlite3_bind_blob(st, 2, &header, sizeof header, SQLITE_STATIC);
                        sqlite3_bind_blob(st, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
                    }) == SQLITE_DONE;
}

// A transaction of its own around one save, on a connection of its own.
template <class Save>
bool PlainSave(const std::u16string& path, Save save) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open16(path.c_str(), &db) == SQLITE_OK && Exec(db, "BEGIN;") && save(db) && Exec(db, "COMMIT;");
    sqlite3_close(db);
    return ok;
}

}  // namespace nesu::bench
