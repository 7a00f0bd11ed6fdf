// Reference-counted wrappers of an SQLite connection and a prepared
// statement.
//
//   auto* db = new SQLite3;                       // count 1
//   if (db->Open(u"/path/save.dat") != SQLITE_OK) { ...sqlite3_errmsg16(db->m_pDB)... }
//   db->Begin();
//   SQLite3Statement* st = nullptr;
//   if (db->Prepare(&st, u"SELECT data FROM global WHERE id=?;") == SQLITE_OK) {
//       sqlite3_bind_int(st->m_pStmt, 1, 0);
//       while (st->Step() == SQLITE_ROW) { ...sqlite3_column_blob(st->m_pStmt, 0)... }
//       st->Release();                            // finalizes, lets go of db
//   }
//   db->Commit();
//   db->Release();                                // closes when no statement holds it
//
// Callers bind and read on m_pStmt and read error texts on m_pDB directly;
// they do not assign them. Every statement holds a reference on its
// connection, so a connection is closed only after its statements are gone.
//
// A busy database is retried for at most the connection's busy timeout
// (10 s unless set otherwise); then Step returns SQLITE_BUSY. Misuse that
// would corrupt the wrapper's state (opening over an open connection,
// preparing a statement twice, using a closed connection) is reported as an
// internal assertion and answered with SQLITE_MISUSE.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>

#include "lib/combase/com_base.h"

namespace nesu {

inline constexpr GUID IID_SQLite3 = {0x6E3D2A41, 0x9C17, 0x4B58, {0xA1, 0x0F, 0x52, 0x7E, 0x33, 0xC4, 0x90, 0x01}};
inline constexpr GUID IID_SQLite3Statement = {
    0x6E3D2A42, 0x9C17, 0x4B58, {0xA1, 0x0F, 0x52, 0x7E, 0x33, 0xC4, 0x90, 0x02}};

class SQLite3Statement;

class SQLite3 : public CComBaseT<IUnknown> {
public:
    static constexpr int kDefaultBusyTimeoutMs = 10000;

    SQLite3();
    ~SQLite3() override;

    HRESULT InternalQueryInterface(const GUID& iid, void** out) override;

    // sqlite3_open16 on a UTF-16 path. On failure m_pDB may still be set so
    // that sqlite3_errmsg16 can tell why; Close (or the last Release) frees it.
    int Open(const char16_t* path);
    int Begin();   // "BEGIN;"
    int Commit();  // "COMMIT;"
    void Close();

    // Compiles UTF-16 SQL (bytes < 0: up to the terminator) into a new
    // statement on this connection. On success *out receives it with one
    // reference for the caller; on failure *out is untouched and the
    // connection's count is as it was.
    int Prepare(SQLite3Statement** out, const void* sql, int bytes, const void** tail = nullptr);
    int Prepare(SQLite3Statement** out, std::u16string_view sql);

    // How long Step keeps retrying a busy database, in milliseconds; applied
    // to the open connection and to later Opens.
    void SetBusyTimeout(int milliseconds);
    int busy_timeout() const { return busy_timeout_ms_; }

    sqlite3* m_pDB = nullptr;

private:
    int busy_timeout_ms_ = kDefaultBusyTimeoutMs;
};

class SQLite3Statement : public CComBaseT<IUnknown> {
public:
    // Holds a reference on owner for its whole life.
    explicit SQLite3Statement(SQLite3* owner, IUnknown* outer = nullptr);
    ~SQLite3Statement() override;

    HRESULT InternalQueryInterface(const GUID& iid, void** out) override;

    // sqlite3_prepare16 on the owner's connection; only once per statement.
    int Prepare(const void* sql, int bytes, const void** tail = nullptr);
    // sqlite3_step; SQLITE_BUSY is retried until the owner's busy timeout
    // has passed. Returns SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();

    SQLite3* owner() const { return owner_; }

    sqlite3_stmt* m_pStmt = nullptr;

private:
    SQLite3* owner_;
};

}  // namespace nesu
