/*
 * Keeps the game's progress in one SQLite file: the shared block and the scene and album lists in
 * the table global, and the save slots in the table entry. SaveDatabase counts nested opens over a
 * single connection and transaction, which the outermost Open begins and the matching Close
 * commits. SaveDatabaseSession ties that pair to a scope, so leaving without Commit leads to
 * Abandon and a rollback. The read and write methods run their SQL through Statement, which turns
 * failures into exceptions, and they need an open session because they use db_ as it stands.
 */
#include "script/records/save_database.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <span>

#include "lib/debug.h"
#include "lib/exception.h"
#include "lib/file.h"
#include "lib/text.h"

namespace nesu {

SaveDatabase TheSaveDatabase;

namespace {

// The index of the slot numbers, beyond the two tables of the schema.
constexpr std::u16string_view kIndexSlotNumbers = u"CREATE INDEX IF NOT EXISTS entry_number ON entry(number);";

// Returns the exception and leaves the throw to the caller. The text is read from the connection
// here, so this must run before the connection is released or used for anything else. With no
// connection there is no text to read, and SQLite's general misuse message serves.
ExceptionHandle SqliteError(sqlite3* db, int line) {
    if (db == nullptr)
        return MakeException(kSaveDatabaseSource, line, kExceptionError, u"%s", Utf8ToUtf16(sqlite3_errstr(SQLITE_MISUSE)));
    return MakeException(kSaveDatabaseSource, line, kExceptionError, u"%s",
                         static_cast<const char16_t*>(sqlite3_errmsg16(db)));
}

// One statement of an operation: prepared on construction, released on
// destruction. Every failure throws the connection's error text with the
// line of the operation that ran it.
class Statement {
public:
    // `line` defaults to the caller's line (a builtin both compilers give in
    // default arguments; std::source_location is not there in every one).
    Statement(SQLite3* db, std::u16string_view sql, int line = __builtin_LINE()) : db_(db), line_(line) {
        NESU_ASSERT_TEXT(db != nullptr, u"m_pDB", u"script/scr_gui", line_);
        if (db == nullptr) throw SqliteError(nullptr, line_);
        // A throw from the constructor skips the destructor, which would use st_.
        if (db->Prepare(&st_, sql) != SQLITE_OK) throw SqliteError(db->m_pDB, line_);
        sqlite3_reset(st_->m_pStmt);
    }
    ~Statement() {
        sqlite3_clear_bindings(st_->m_pStmt);
        st_->Release();
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Reset() { sqlite3_reset(st_->m_pStmt); }
    void BindInt(int index, int value) { Check(sqlite3_bind_int(st_->m_pStmt, index, value)); }
    void BindBlob(int index, const void* data, size_t bytes) {
        // SQLite takes the length as an int, so a larger size must be refused before the cast.
        if (bytes > static_cast<size_t>(INT_MAX)) Check(SQLITE_TOOBIG);
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the data must stay
        // alive and unchanged until the statement has run or its bindings are cleared.
        Check(sqlite3_bind_blob(st_->m_pStmt, index, data, static_cast<int>(bytes), SQLITE_STATIC));
    }
    void BindText(int index, const char16_t* text) {
        Check(sqlite3_bind_text16(st_->m_pStmt, index, text, -1, SQLITE_STATIC));
    }
    void ClearBindings() { sqlite3_clear_bindings(st_->m_pStmt); }

    // One step: true for a row, false when there is none; anything else
    // (an error, a lock held past the busy timeout) throws.
    bool Step() {
        const int rc = st_->Step();
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        sqlite3_reset(st_->m_pStmt);  // makes the connection's error text the step's own
        throw SqliteError(db_->m_pDB, line_);
    }
    // A write: one step that must complete.
    void Run() {
        if (Step()) throw SqliteError(db_->m_pDB, line_);
    }
    // A read that needs a row; none throws.
    void StepToRow() {
        if (!Step()) throw SqliteError(db_->m_pDB, line_);
    }
    // The bytes belong to SQLite and last only until the statement is stepped, reset or released,
    // so callers copy or decode them while the Statement is in scope. NULL and a zero-length blob
    // both come back as an empty span.
    std::span<const uint8_t> Column(int index) const {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(st_->m_pStmt, index));
        const int bytes = sqlite3_column_bytes(st_->m_pStmt, index);
        if (data == nullptr || bytes <= 0) return {};
        return {data, static_cast<size_t>(bytes)};
    }
    int ColumnInt(int index) const { return sqlite3_column_int(st_->m_pStmt, index); }
    [[noreturn]] void Fail() const { throw SqliteError(db_->m_pDB, line_); }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) Fail();
    }

    SQLite3* db_;
    int line_;
    SQLite3Statement* st_ = nullptr;
};

}  // namespace

// A session still open at this point is rolled back, not committed.
SaveDatabase::~SaveDatabase() { CloseConnection(); }

void SaveDatabase::SetFolder(std::u16string_view folder) { folder_ = folder; }

std::u16string SaveDatabase::path() const {
    std::u16string p = folder_;
    // The folders "data" and "data/" give the same path; an empty folder leaves the bare file
    // name, relative to the working directory.
    if (!p.empty() && p.back() != u'/' && p.back() != u'\\') p += u'/';
    p += kSaveFileName;
    return p;
}

void SaveDatabase::Open() {
    // A nested Open joins the running transaction and only raises the count.
    if (open_count_ > 0) {
        ++open_count_;
        return;
    }
    auto* db = new SQLite3;
    db->SetBusyTimeout(busy_timeout_ms_);
    const std::u16string file = path();
    if (db->Open(file.c_str()) != SQLITE_OK) {
        db->Release();
        throw MakeException(kSaveDatabaseSource, __LINE__, kExceptionError, u"セーブファイルを開けません\n");
    }
    if (db->Begin() != SQLITE_OK) {
        // The error text is taken first, because Release may end the connection that holds it.
        const ExceptionHandle error = SqliteError(db->m_pDB, __LINE__);
        db->Release();
        throw error;
    }
    // The members change only once both steps have succeeded, so a failed Open leaves the count at
    // 0 and needs no Close.
    db_ = db;
    open_count_ = 1;
    abandoned_ = false;
}

// Only the outermost Close commits: after two Opens the count is 2, the first Close lowers it to 1
// and returns, and the second reaches 0 and writes. Whether the commit works or throws, the
// connection is gone afterwards.
void SaveDatabase::Close() {
    NESU_ASSERT_TEXT(open_count_ > 0, u"m_nOpenCount > 0", u"script/scr_gui", __LINE__);
    if (open_count_ <= 0) return;
    if (--open_count_ > 0) return;
    // An inner session gave up, so its part of the work may be incomplete. Everything is rolled
    // back, and the throw keeps the outer caller from taking the save as done.
    if (abandoned_) {
        CloseConnection();
        throw MakeException(kSaveDatabaseSource, __LINE__, kExceptionError, u"%s",
                            Utf8ToUtf16(sqlite3_errstr(SQLITE_ABORT)));
    }
    if (db_->Commit() != SQLITE_OK) {
        const ExceptionHandle error = SqliteError(db_->m_pDB, __LINE__);
        CloseConnection();
        throw error;
    }
    db_->Release();
    db_ = nullptr;
}

// Gives up one level of the session without throwing, so a destructor can call it during
// unwinding. An inner level cannot roll back at once, as the outer levels still use the
// connection; it leaves a mark that makes the outermost Close fail.
void SaveDatabase::Abandon() noexcept {
    NESU_ASSERT_TEXT(open_count_ > 0, u"m_nOpenCount > 0", u"script/scr_gui", __LINE__);
    if (open_count_ <= 0) return;
    if (--open_count_ > 0) {
        abandoned_ = true;
        return;
    }
    CloseConnection();
}

void SaveDatabase::CloseConnection() noexcept {
    if (db_ != nullptr) {
        // Autocommit is on when no transaction is open, for instance after an error on which
        // SQLite has already rolled back by itself; a ROLLBACK would then only fail.
        if (db_->m_pDB != nullptr && !sqlite3_get_autocommit(db_->m_pDB))
            sqlite3_exec(db_->m_pDB, "ROLLBACK;", nullptr, nullptr, nullptr);
        db_->Release();
        db_ = nullptr;
    }
    open_count_ = 0;
    abandoned_ = false;
}

// Meant for a database without these tables, since CREATE TABLE fails on an existing one.
void SaveDatabase::CreateTables() {
    {
        Statement st(db_, u"CREATE TABLE global (id INTEGER PRIMARY KEY, name TEXT, value_text TEXT, value_bin BLOB);");
        st.Run();
    }
    {
        Statement st(db_,
                     u"CREATE TABLE entry (id INTEGER PRIMARY KEY, number INTEGER, header BLOB, backlog BLOB, "
                     u"value_data BLOB);");
        st.Run();
    }
    {
        Statement st(db_, kIndexSlotNumbers);
        st.Run();
    }
    // The three rows must exist from the start: the writers of the global table use UPDATE, which
    // succeeds without storing anything when no row matches.
    Statement insert(db_, u"INSERT INTO global(name) VALUES(?);");
    for (const char16_t* name : {u"SCENE", u"ALBUM", u"COMMON"}) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.Reset();
        insert.BindText(1, name);
        insert.Run();
        insert.ClearBindings();
    }
}

// The index only speeds up lookups by slot number, so a failure to create it is logged and not
// passed on. IF NOT EXISTS makes the call harmless on a file that already has it.
void SaveDatabase::IndexSlotNumbers() {
    try {
        Statement st(db_, kIndexSlotNumbers);
        st.Run();
    } catch (const ExceptionHandle& e) {
        DebugPrintf(u"save.dat: the slot rows are read without their index (%s)\n", e.message);
        // A failed statement may end the whole transaction (a full disk):
        // the session goes on in a new one, as it began.
        if (db_ != nullptr && db_->m_pDB != nullptr && sqlite3_get_autocommit(db_->m_pDB)) db_->Begin();
    }
}

// Counts the schema's entries, not rows: a new or zero-byte file is empty, while one whose tables
// hold no rows is not.
bool SaveDatabase::IsEmpty() {
    Statement st(db_, u"SELECT count(*) FROM sqlite_master;");
    st.StepToRow();
    return st.ColumnInt(0) == 0;
}

// The block is stored byte for byte, which makes the memory layout of COMMONDATA part of the file
// format.
void SaveDatabase::WriteCommon(const COMMONDATA* block) {
    Statement st(db_, u"UPDATE global SET value_bin=? WHERE name='COMMON';");
    st.BindBlob(1, block, sizeof(COMMONDATA));
    st.Run();
}

void SaveDatabase::ReadCommon(COMMONDATA* out) {
    Statement st(db_, u"SELECT value_bin FROM global WHERE name='COMMON';");
    st.StepToRow();
    const std::span<const uint8_t> stored = st.Column(0);
    // A shorter stored block fills only the start of out, and a longer one is cut: 100 stored
    // bytes replace the first 100 and leave the rest as the caller set it.
    if (!stored.empty()) std::memcpy(out, stored.data(), std::min(stored.size(), sizeof(COMMONDATA)));
}

void SaveDatabase::WriteScene(const void* list, int bytes) {
    Statement st(db_, u"UPDATE global SET value_bin=? WHERE name='SCENE';");
    // A negative count is stored as an empty list instead of turning into a huge size_t.
    st.BindBlob(1, list, static_cast<size_t>(std::max(bytes, 0)));
    st.Run();
}

std::vector<uint8_t> SaveDatabase::ReadScene() {
    Statement st(db_, u"SELECT value_bin FROM global WHERE name='SCENE';");
    st.StepToRow();
    const std::span<const uint8_t> stored = st.Column(0);
    // Copied out because the span ends with the statement. A row never written holds NULL and
    // gives an empty vector.
    return {stored.begin(), stored.end()};
}

void SaveDatabase::WriteAlbum(const void* list, int bytes) {
    Statement st(db_, u"UPDATE global SET value_bin=? WHERE name='ALBUM';");
    st.BindBlob(1, list, static_cast<size_t>(std::max(bytes, 0)));
    st.Run();
}

std::vector<uint8_t> SaveDatabase::ReadAlbum() {
    Statement st(db_, u"SELECT value_bin FROM global WHERE name='ALBUM';");
    st.StepToRow();
    const std::span<const uint8_t> stored = st.Column(0);
    return {stored.begin(), stored.end()};
}

// The column number has no UNIQUE constraint, so the lookup is what keeps a second row from being
// added for a slot. An existing row is updated in place, which preserves its backlog and
// variables; a new row starts with both NULL.
int SaveDatabase::WriteHeader(int number, const SAVEDATA2* header) {
    bool exists = false;
    {
        Statement st(db_, u"SELECT header FROM entry WHERE number=?;");
        st.BindInt(1, number);
        exists = st.Step();
    }
    if (exists) {
        Statement st(db_, u"UPDATE entry SET header=? WHERE number=?;");
        st.BindBlob(1, header, sizeof(SAVEDATA2));
        st.BindInt(2, number);
        st.Run();
    } else {
        Statement st(db_, u"INSERT INTO entry(number,header) VALUES(?,?);");
        st.BindInt(1, number);
        st.BindBlob(2, header, sizeof(SAVEDATA2));
        st.Run();
    }
    return 1;
}

// A slot without a row throws from StepToRow and a row of another length throws the damaged-slot
// text, so out is written only on success.
int SaveDatabase::ReadHeader(int number, SAVEDATA2* out) {
    Statement st(db_, u"SELECT header FROM entry WHERE number=?;");
    st.BindInt(1, number);
    st.StepToRow();
    const std::span<const uint8_t> stored = st.Column(0);
    // The database has nothing to say of a row of the wrong length (its
    // last message would be about the step that found the row).
    if (stored.size() != sizeof(SAVEDATA2))
        throw MakeException(kSaveDatabaseSource, __LINE__, kExceptionError, u"%s", kDamagedSlotText);
    std::memcpy(out, stored.data(), sizeof(SAVEDATA2));
    return 1;
}

// The comment lies inside the header blob, so the whole header is read, changed and written back.
// A slot without a row is left alone and still returns 1; a null comment clears the stored one.
int SaveDatabase::UpdateComment(int number, const char* comment) {
    auto header = std::make_unique<SAVEDATA2>();  // zero-filled
    {
        Statement st(db_, u"SELECT header FROM entry WHERE number=?;");
        st.BindInt(1, number);
        if (!st.Step()) return 1;
        const std::span<const uint8_t> stored = st.Column(0);
        NESU_ASSERT_TEXT(stored.size() == sizeof(SAVEDATA2), u"size == sizeof(SAVEDATA2)", u"script/scr_gui",
                         __LINE__);
        if (!stored.empty()) std::memcpy(header.get(), stored.data(), std::min(stored.size(), sizeof(SAVEDATA2)));
    }
    // Clearing the whole field first removes the old text and leaves the new one terminated.
    std::memset(header->comment, 0, sizeof header->comment);
    if (comment != nullptr) {
        // At most 35 bytes, never half of a double-byte character.
        const std::string_view text(comment, strnlen(comment, SAVEDATA2::kCommentBytes));
        // With 34 single-byte characters followed by a double-byte one, the limit of 35 falls
        // inside the last character, so 34 bytes are copied.
        std::memcpy(header->comment, comment, Cp932FittingLength(text, SAVEDATA2::kCommentBytes - 1));
    }
    Statement st(db_, u"UPDATE entry SET header=? WHERE number=?;");
    st.BindBlob(1, header.get(), sizeof(SAVEDATA2));
    st.BindInt(2, number);
    st.Run();
    return 1;
}

// Parameter 1 is left unbound on purpose of the statement's effect: SQLite treats it as NULL,
// which empties the column.
void SaveDatabase::ClearBacklog(int number) {
    Statement st(db_, u"UPDATE entry SET backlog=? WHERE number=?;");
    st.BindInt(2, number);
    st.Run();
}

// The slot's row must exist already, from WriteHeader; otherwise the UPDATE matches nothing and
// reports no error.
void SaveDatabase::WriteValueData(int number, const TextScript::VariableMap& snapshot) {
    const std::vector<uint8_t> blob = EncodeVariables(snapshot);
    Statement st(db_, u"UPDATE entry SET value_data=? WHERE number=?;");
    st.BindBlob(1, blob.data(), blob.size());
    st.BindInt(2, number);
    st.Run();
}

// Variables absent from the blob keep their value in map, and a slot whose value_data is NULL
// changes nothing. A missing row throws.
int SaveDatabase::ReadValueData(int number, TextScript::VariableMap& map) {
    Statement st(db_, u"SELECT value_data FROM entry WHERE number=?;");
    st.BindInt(1, number);
    st.StepToRow();
    DecodeVariables(st.Column(0), map);
    return 1;
}

bool SaveDatabase::EntryExists(int number) {
    Statement st(db_, u"SELECT number FROM entry WHERE number=?;");
    st.BindInt(1, number);
    return st.Step();
}

void SaveDatabase::DeleteEntry(int number) {
    Statement st(db_, u"DELETE FROM entry WHERE number=?;");
    st.BindInt(1, number);
    st.Run();
}

// The number `to` must be free beforehand, because the table would accept two rows with the same
// number. A missing `from` is passed over quietly.
void SaveDatabase::RenumberEntry(int from, int to) {
    if (!EntryExists(from)) return;
    Statement st(db_, u"UPDATE entry SET number=? WHERE number=?;");
    st.BindInt(1, to);
    st.BindInt(2, from);
    st.Run();
}

int SaveDatabase::FindFirstQuickSave() {
    Statement st(db_, u"SELECT header FROM entry WHERE number=?;");
    for (int number = kFirstQuickSaveNumber; number <= kLastQuickSaveNumber; ++number) {
        st.Reset();
        st.BindInt(1, number);
        // Slot indexes count from 0 and numbers from 1, so a row numbered 5 would give 4. The
        // lowest occupied number wins.
        if (st.Step()) return number - 1;
    }
    return -1;
}

// The count of exceptions in flight is noted so that the destructor can tell one raised during the
// session from one already passing when it began. If Open throws, the destructor does not run and
// no level is given back twice.
SaveDatabaseSession::SaveDatabaseSession(SaveDatabase& db) : db_(db), exceptions_at_start_(std::uncaught_exceptions()) {
    db_.Open();
}

SaveDatabaseSession::~SaveDatabaseSession() {
    if (ended_) return;
    // Left without Commit: an exception is passing, or the caller forgot.
    NESU_ASSERT_TEXT(std::uncaught_exceptions() > exceptions_at_start_, u"session committed", u"script/scr_gui",
                     __LINE__);
    // Abandon and not Close, which could throw out of the destructor and would commit unfinished
    // work.
    db_.Abandon();
}

void SaveDatabaseSession::Commit() {
    NESU_ASSERT_TEXT(!ended_, u"!ended", u"script/scr_gui", __LINE__);
    if (ended_) return;
    ended_ = true;  // a failing Close has rolled back and closed already
    db_.Close();
}

void OpenSaveDatabase(SceneNameList& scene_names, AlbumNameList& album, SaveDatabase& db) {
    // Asked before the session starts, because opening the database may create the file.
    const bool exists = FileExists(db.path());
    SaveDatabaseSession session(db);
    if (!exists || db.IsEmpty()) {
        db.CreateTables();
        // Its own session nests in this one, so the tables and their first contents are committed
        // together by the Commit below.
        SaveGlobals(scene_names, album, db);
    } else {
        // Bytes the stored row lacks keep what the live block holds.
        COMMONDATA stored;
        CopyCommonData(stored, CommonData);
        db.ReadCommon(&stored);
        const std::vector<uint8_t> scenes = db.ReadScene();
        const std::vector<uint8_t> albums = db.ReadAlbum();
        // The live data changes only after all three reads have succeeded, so a read that throws
        // leaves CommonData and both lists as they were.
        CopyCommonData(CommonData, stored);
        DecodeNameList(scenes, scene_names);
        DecodeNameList(albums, album);
        db.IndexSlotNumbers();  // a file made without it
    }
    session.Commit();
}

// The three rows are written in one transaction, so the file never holds a new block beside old
// lists. Called inside another session, the writes wait for the outer commit.
void SaveGlobals(const SceneNameList& scene_names, const AlbumNameList& album, SaveDatabase& db) {
    SaveDatabaseSession session(db);
    COMMONDATA block;
    CopyCommonData(block, CommonData);
    db.WriteCommon(&block);
    const std::vector<uint8_t> scenes = EncodeNameList(scene_names);
    // An encoded list has at least its closing NUL, so even with no names one byte is stored.
    db.WriteScene(scenes.data(), static_cast<int>(scenes.size()));
    const std::vector<uint8_t> albums = EncodeNameList(album);
    db.WriteAlbum(albums.data(), static_cast<int>(albums.size()));
    session.Commit();
}

}  // namespace nesu
