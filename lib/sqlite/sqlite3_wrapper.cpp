/*
 * Opens an SQLite connection, brackets work in transactions, and compiles and steps statements on
 * it, passing SQLite's result codes straight back. Open comes first, since the other calls need
 * m_pDB. Each statement keeps its connection referenced, and Step takes its retry limit from that
 * connection's busy timeout.
 */
#include "lib/sqlite/sqlite3_wrapper.h"

#include <chrono>
#include <thread>

#include "lib/debug.h"
#include "lib/report_sites.h"

namespace nesu {

SQLite3::SQLite3() = default;

SQLite3::~SQLite3() { Close(); }

HRESULT SQLite3::InternalQueryInterface(const GUID& iid, void** out) {
    return AnswerInterface(this, iid, out, {&IID_IUnknown, &IID_SQLite3});
}

int SQLite3::Open(const char16_t* path) {
    NESU_ASSERT_SITE(m_pDB == nullptr, u"m_pDB == NULL", sites::kSqliteOpenTwice);
    if (m_pDB != nullptr) return SQLITE_MISUSE;
    if (path == nullptr) return SQLITE_MISUSE;
    int rc = sqlite3_open16(path, &m_pDB);
    // A failed open can still leave a handle here, and another Open is then refused with
    // SQLITE_MISUSE until Close clears it.
    if (m_pDB) sqlite3_busy_timeout(m_pDB, busy_timeout_ms_);
    return rc;
}

int SQLite3::Begin() {
    NESU_ASSERT_SITE(m_pDB != nullptr, u"m_pDB", sites::kSqliteBeginClosed);
    if (!m_pDB) return SQLITE_MISUSE;
    return sqlite3_exec(m_pDB, "BEGIN;", nullptr, nullptr, nullptr);
}

int SQLite3::Commit() {
    NESU_ASSERT_SITE(m_pDB != nullptr, u"m_pDB", sites::kSqliteCommitClosed);
    if (!m_pDB) return SQLITE_MISUSE;
    return sqlite3_exec(m_pDB, "COMMIT;", nullptr, nullptr, nullptr);
}

void SQLite3::Close() {
    if (m_pDB) {
        sqlite3_close(m_pDB);
        m_pDB = nullptr;
    }
}

void SQLite3::SetBusyTimeout(int milliseconds) {
    // A negative value such as -5 is stored as 0, which turns waiting off: Step then tries once
    // and returns.
    busy_timeout_ms_ = milliseconds < 0 ? 0 : milliseconds;
    if (m_pDB) sqlite3_busy_timeout(m_pDB, busy_timeout_ms_);
}

int SQLite3::Prepare(SQLite3Statement** out, const void* sql, int bytes, const void** tail) {
    auto* st = new SQLite3Statement(this);
    int rc = st->Prepare(sql, bytes, tail);
    if (rc != SQLITE_OK) {
        // Drops the only reference, so the destructor also gives back the one taken on this
        // connection.
        st->Release();
        return rc;
    }
    if (out) *out = st;
    else st->Release();
    return SQLITE_OK;
}

int SQLite3::Prepare(SQLite3Statement** out, std::u16string_view sql) {
    // Keeps the byte count within int: the largest accepted text, 1073741823 units, makes
    // 2147483646 bytes.
    if (sql.size() > static_cast<size_t>(INT32_MAX / 2)) return SQLITE_TOOBIG;
    return Prepare(out, sql.data(), static_cast<int>(sql.size() * sizeof(char16_t)), nullptr);
}

SQLite3Statement::SQLite3Statement(SQLite3* owner, IUnknown* outer) : CComBaseT(outer), owner_(owner) {
    if (owner_) owner_->AddRef();
}

SQLite3Statement::~SQLite3Statement() {
    if (m_pStmt) {
        sqlite3_clear_bindings(m_pStmt);
        // Must come before the owner's release below, which may be the last one and close the
        // connection.
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
    }
    if (owner_) owner_->Release();
}

HRESULT SQLite3Statement::InternalQueryInterface(const GUID& iid, void** out) {
    return AnswerInterface(this, iid, out, {&IID_IUnknown, &IID_SQLite3Statement});
}

int SQLite3Statement::Prepare(const void* sql, int bytes, const void** tail) {
    NESU_ASSERT_SITE(m_pStmt == nullptr, u"m_pStmt==NULL", sites::kSqlitePrepareTwice);
    if (m_pStmt != nullptr) return SQLITE_MISUSE;
    if (!owner_ || !owner_->m_pDB || !sql) return SQLITE_MISUSE;
    // SQL with only blanks or a comment gives SQLITE_OK but leaves m_pStmt null.
    return sqlite3_prepare16(owner_->m_pDB, sql, bytes, &m_pStmt, tail);
}

int SQLite3Statement::Step() {
    // Taken before the first step, so time spent in the busy handler counts towards the limit.
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(owner_ ? owner_->busy_timeout() : 0);
    int rc = sqlite3_step(m_pStmt);
    // The connection's busy handler already waits inside sqlite3_step; this
    // loop covers the cases where the library answers busy without waiting
    // (lock conflicts it cannot resolve by waiting), up to the same limit.
    while (rc == SQLITE_BUSY && std::chrono::steady_clock::now() - start < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rc = sqlite3_step(m_pStmt);
    }
    return rc;
}

}  // namespace nesu
