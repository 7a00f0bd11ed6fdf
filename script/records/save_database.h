// The save database "save.dat": the global rows (COMMON, SCENE, ALBUM) and
// one row per save slot.
//
// Every operation runs inside a session; the sessions of one group nest and
// share one transaction, which the outermost session commits:
//
//   SaveDatabaseSession session;           // "BEGIN;" when it is the first
//   TheSaveDatabase.WriteHeader(5, &header);
//   TheSaveDatabase.WriteValueData(5, SavedVariables);
//   session.Commit();                      // "COMMIT;" when it is the last
//
// A session left without Commit (an exception passing through it) rolls
// the whole transaction back, so a half-done group of writes never reaches
// the file; when an inner session is left that way and the outer one goes
// on, the outer Commit rolls back too and throws.
//
// Failures throw ExceptionHandle (type 0, source "script/scr_gui"): the
// file cannot be opened ("セーブファイルを開けません\n"); a statement cannot
// be prepared, a write or a read fails, or a read finds no row (SQLite's
// error text); "COMMIT;" fails (the transaction is rolled back). A database
// that another process keeps locked is waited for up to the busy timeout
// and then fails the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/exception.h"
#include "lib/sqlite/sqlite3_wrapper.h"
#include "script/records/save_blobs.h"
#include "script/records/save_records.h"
#include "script/textscript/variables.h"

namespace nesu {

// The source named by every error of the save database.
inline constexpr std::u16string_view kSaveDatabaseSource = u"script/scr_gui";
inline constexpr std::u16string_view kSaveFileName = u"save.dat";
// The message of a slot header that is stored damaged (of the wrong length,
// or with contents no save writes); the list shows it in the slot's line.
inline constexpr std::u16string_view kDamagedSlotText = u"データが壊れています";

// Numbers of the slot rows: 1..99 the save dialog's slots, 91..99 of them
// the quick-save ring.
inline constexpr int kFirstQuickSaveNumber = 91;
inline constexpr int kLastQuickSaveNumber = 99;

class SaveDatabase {
public:
    SaveDatabase() = default;
    ~SaveDatabase();
    SaveDatabase(const SaveDatabase&) = delete;
    SaveDatabase& operator=(const SaveDatabase&) = delete;

    // The folder that holds "save.dat" (the settings folder). Set before
    // the first session.
    void SetFolder(std::u16string_view folder);
    // The folder followed by "save.dat".
    std::u16string path() const;
    // How long a statement waits for a lock another process holds.
    void SetBusyTimeout(int milliseconds) { busy_timeout_ms_ = milliseconds; }

    // Adds 1 to the open count; the first opens the file (creating it) and
    // runs "BEGIN;". On failure the count is as it was.
    void Open();
    // Takes 1 from the count; the last runs "COMMIT;" and closes the file.
    // Throws when the commit fails or an inner session was abandoned (the
    // transaction is then rolled back and the file closed).
    void Close();
    // Takes 1 from the count without committing and never throws; the
    // last runs "ROLLBACK;" and closes the file. An earlier close of an
    // inner session marks the transaction to be rolled back at the end.
    void Abandon() noexcept;

    int open_count() const { return open_count_; }
    // The open connection (null while closed).
    SQLite3* connection() const { return db_; }

    // The two CREATE TABLE statements, the index of the slot numbers and the
    // rows SCENE, ALBUM, COMMON (ids 1, 2, 3).
    void CreateTables();
    // Adds the index of the slot rows' numbers when the file lacks it. Every
    // slot statement finds its row by number; without the index each of
    // them reads every slot row. The rows and the answers stay the same.
    // Where the index cannot be made (a read-only file, a file without the
    // table entry, a lock held past the busy timeout) the database goes on
    // without it, after one debug line, and nothing is thrown.
    void IndexSlotNumbers();
    // Whether the file holds no schema at all (a new file, or one a crash
    // left before its first commit).
    bool IsEmpty();

    void WriteCommon(const COMMONDATA* block);
    // Copies the stored bytes over *out, at most its 2308; bytes the row
    // lacks stay as they were.
    void ReadCommon(COMMONDATA* out);
    void WriteScene(const void* list, int bytes);
    // The stored list; empty when the column is NULL.
    std::vector<uint8_t> ReadScene();
    void WriteAlbum(const void* list, int bytes);
    std::vector<uint8_t> ReadAlbum();

    // Updates the slot's header, or inserts a row for it. Returns 1.
    int WriteHeader(int number, const SAVEDATA2* header);
    // Needs a row with a header of exactly 65796 bytes. Returns 1.
    int ReadHeader(int number, SAVEDATA2* out);
    // Replaces the comment of the slot's header (CP932, at most 35 bytes
    // kept, cut at a character boundary); nothing when there is no row.
    // Returns 1.
    int UpdateComment(int number, const char* comment);
    // Sets the slot's backlog column to NULL.
    void ClearBacklog(int number);
    void WriteValueData(int number, const TextScript::VariableMap& snapshot);
    // Sets every stored variable of the slot in map. Returns 1.
    int ReadValueData(int number, TextScript::VariableMap& map);
    bool EntryExists(int number);
    void DeleteEntry(int number);
    // Renumbers the rows of from to to when a row of from exists.
    void RenumberEntry(int from, int to);
    // The slot index (number - 1) of the first quick-save number 91..99
    // that has a row, or -1.
    int FindFirstQuickSave();

private:
    void CloseConnection() noexcept;

    std::u16string folder_;
    int busy_timeout_ms_ = SQLite3::kDefaultBusyTimeoutMs;
    int open_count_ = 0;
    bool abandoned_ = false;  // an inner session ended without Commit
    SQLite3* db_ = nullptr;
};

// The game's one save database.
extern SaveDatabase TheSaveDatabase;

// Opens the database on construction; Commit closes it normally, and a
// session destroyed without Commit abandons it (see SaveDatabase::Abandon).
class SaveDatabaseSession {
public:
    explicit SaveDatabaseSession(SaveDatabase& db = TheSaveDatabase);
    ~SaveDatabaseSession();
    SaveDatabaseSession(const SaveDatabaseSession&) = delete;
    SaveDatabaseSession& operator=(const SaveDatabaseSession&) = delete;

    // Ends the session; the outermost commits. Throws as SaveDatabase::Close.
    void Commit();

private:
    SaveDatabase& db_;
    int exceptions_at_start_;
    bool ended_ = false;
};

// At the start of a game session: reads the global rows into CommonData,
// scene_names and album (appending), or, for a new or empty file, makes the
// tables and rows and writes the globals.
void OpenSaveDatabase(SceneNameList& scene_names, AlbumNameList& album, SaveDatabase& db = TheSaveDatabase);
// At the end of a game session: writes CommonData, the scene names and the
// album names to the three global rows.
void SaveGlobals(const SceneNameList& scene_names, const AlbumNameList& album, SaveDatabase& db = TheSaveDatabase);

}  // namespace nesu
