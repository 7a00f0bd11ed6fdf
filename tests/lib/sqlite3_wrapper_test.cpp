/*
 * Runs the reference-counted SQLite connection and statement wrappers against a real database
 * file. The fixture opens one connection per test and creates table t; the tests prepare
 * statements through it and use the raw sqlite3 handles for binding and for reading columns. A
 * statement holds a reference on its connection, so the checks follow the counts as well as the
 * results.
 */
#include "lib/sqlite/sqlite3_wrapper.h"

#include <gtest/gtest.h>

#include <chrono>

#include "lib/debug.h"
#include "lib/text.h"
#include "tests/support/temp_folder.h"

namespace nesu {
namespace {

using test::TempFolder;

// The count of a COM-style object, read without changing it.
uint32_t CountOf(IUnknown* o) {
    // Release returns the count that is left, so taking one reference and giving it back yields
    // the count as it stood before the call.
    o->AddRef();
    return o->Release();
}

// Each test gets its own folder, database file and open connection. db_ carries the creator's
// reference, and path_ is kept so that a test can open the same file a second time.
class SQLite3Test : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.U16("save.dat");
        db_ = new SQLite3;
        ASSERT_EQ(db_->Open(path_.c_str()), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db_->m_pDB, "CREATE TABLE t (id INTEGER, data BLOB);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override {
        // Null means that the test has already given up the creator's reference, or that SetUp
        // never made the object.
        if (db_) db_->Release();
    }
    TempFolder folder_;
    std::u16string path_;
    SQLite3* db_ = nullptr;
};

TEST_F(SQLite3Test, StatementsRoundTripRowsInATransaction) {
    ASSERT_EQ(db_->Begin(), SQLITE_OK);
    SQLite3Statement* insert = nullptr;
    ASSERT_EQ(db_->Prepare(&insert, u"INSERT INTO t VALUES (?, ?);"), SQLITE_OK);
    const char blob[] = {1, 0, 2};
    for (int id = 1; id <= 2; ++id) {
        sqlite3_bind_int(insert->m_pStmt, 1, id);
        // SQLITE_STATIC tells SQLite to keep the pointer without copying, so blob is declared
        // outside the loop and outlives both steps.
        sqlite3_bind_blob(insert->m_pStmt, 2, blob, sizeof blob, SQLITE_STATIC);
        EXPECT_EQ(insert->Step(), SQLITE_DONE);
        // Parameters cannot be bound again on a statement that has been stepped but not reset; the
        // second pass needs this.
        sqlite3_reset(insert->m_pStmt);
    }
    insert->Release();
    ASSERT_EQ(db_->Commit(), SQLITE_OK);

    SQLite3Statement* select = nullptr;
    const char16_t* sql = u"SELECT data FROM t WHERE id = 2;";
    ASSERT_EQ(db_->Prepare(&select, sql, -1, nullptr), SQLITE_OK);
    ASSERT_EQ(select->Step(), SQLITE_ROW);
    ASSERT_EQ(sqlite3_column_bytes(select->m_pStmt, 0), 3);
    EXPECT_EQ(std::memcmp(sqlite3_column_blob(select->m_pStmt, 0), blob, 3), 0);
    // Only one row has id 2, so the second step ends the query.
    EXPECT_EQ(select->Step(), SQLITE_DONE);
    select->Release();
}

TEST_F(SQLite3Test, FailedPrepareLeavesCountAndOutputAlone) {
    const uint32_t before = CountOf(db_);
    // A marker address that is never dereferenced. It shows that a failed Prepare leaves the
    // output untouched, without even storing null.
    SQLite3Statement* st = reinterpret_cast<SQLite3Statement*>(0x1234);
    EXPECT_EQ(db_->Prepare(&st, u"SELEC nonsense;"), SQLITE_ERROR);
    EXPECT_EQ(st, reinterpret_cast<SQLite3Statement*>(0x1234));
    // An equal count means that the failed statement kept no reference on the connection.
    EXPECT_EQ(CountOf(db_), before);
    EXPECT_NE(sqlite3_errmsg16(db_->m_pDB), nullptr);
}

TEST_F(SQLite3Test, ConnectionStaysOpenWhileAStatementHoldsIt) {
    SQLite3Statement* st = nullptr;
    ASSERT_EQ(db_->Prepare(&st, u"SELECT count(*) FROM t;"), SQLITE_OK);
    EXPECT_EQ(st->owner(), db_);
    EXPECT_EQ(CountOf(db_), 2u);  // the creator's and the statement's
    db_->Release();
    // The creator's reference is gone, so db_ is emptied to keep TearDown from releasing again. db
    // is usable only until the statement is released below.
    SQLite3* db = std::exchange(db_, nullptr);
    ASSERT_NE(db->m_pDB, nullptr);  // still open
    ASSERT_EQ(st->Step(), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st->m_pStmt, 0), 0);
    st->Release();  // the last reference on the connection goes with it
}

TEST_F(SQLite3Test, QueryInterfaceAnswersEachClassItsOwn) {
    void* p = nullptr;
    EXPECT_EQ(db_->QueryInterface(IID_SQLite3, &p), S_OK);
    EXPECT_EQ(p, db_);
    // A successful query adds a reference, which is given back here. The refused queries store
    // null and add none, so no Release follows them.
    db_->Release();
    EXPECT_EQ(db_->QueryInterface(IID_IUnknown, &p), S_OK);
    db_->Release();
    EXPECT_EQ(db_->QueryInterface(IID_SQLite3Statement, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);

    SQLite3Statement* st = nullptr;
    ASSERT_EQ(db_->Prepare(&st, u"SELECT 1;"), SQLITE_OK);
    EXPECT_EQ(st->QueryInterface(IID_SQLite3Statement, &p), S_OK);
    EXPECT_EQ(p, st);
    st->Release();
    EXPECT_EQ(st->QueryInterface(IID_SQLite3, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    st->Release();
}

TEST_F(SQLite3Test, MisuseIsAssertedAndRefused) {
    AssertionCapture asserts;
    EXPECT_EQ(db_->Open(path_.c_str()), SQLITE_MISUSE);  // already open
    sqlite3* kept = db_->m_pDB;

    SQLite3Statement* st = nullptr;
    ASSERT_EQ(db_->Prepare(&st, u"SELECT 1;"), SQLITE_OK);
    EXPECT_EQ(st->Prepare(u"SELECT 2;", -1), SQLITE_MISUSE);  // a second Prepare
    EXPECT_EQ(st->Step(), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st->m_pStmt, 0), 1);  // still the first statement
    st->Release();

    auto* closed = new SQLite3;
    EXPECT_EQ(closed->Begin(), SQLITE_MISUSE);
    EXPECT_EQ(closed->Commit(), SQLITE_MISUSE);
    // This refusal adds no report: the expected list has four entries, for the second Open, the
    // second Prepare, Begin and Commit.
    EXPECT_EQ(closed->Prepare(&st, u"SELECT 1;"), SQLITE_MISUSE);
    closed->Close();  // closing a closed connection does nothing
    closed->Release();

    std::vector<std::pair<std::u16string, int>> seen;
    for (const AssertionReport& r : asserts.reports()) {
        EXPECT_EQ(r.source, u"lib/sqlite");
        seen.emplace_back(r.expression, r.line);
    }
    // Pairs of asserted expression and reported line, in call order. Moving those assertions in
    // their source changes the numbers here.
    const std::vector<std::pair<std::u16string, int>> expected = {
        {u"m_pDB == NULL", 52}, {u"m_pStmt==NULL", 169}, {u"m_pDB", 80}, {u"m_pDB", 86}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(db_->m_pDB, kept);
}

TEST_F(SQLite3Test, BusyDatabaseGivesBusyAfterTheLimit) {
    EXPECT_EQ(db_->busy_timeout(), SQLite3::kDefaultBusyTimeoutMs);
    auto* other = new SQLite3;
    ASSERT_EQ(other->Open(path_.c_str()), SQLITE_OK);
    other->SetBusyTimeout(200);
    SQLite3Statement* insert = nullptr;
    ASSERT_EQ(other->Prepare(&insert, u"INSERT INTO t VALUES (1, NULL);"), SQLITE_OK);

    // The exclusive transaction keeps the other connection from writing until Commit ends it.
    ASSERT_EQ(sqlite3_exec(db_->m_pDB, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(insert->Step(), SQLITE_BUSY);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The limit was set to 200 ms; 150 leaves some slack for timing, and the upper bound catches a
    // wait that runs on.
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::seconds(5));

    // Once the lock is gone the same statement goes through.
    ASSERT_EQ(db_->Commit(), SQLITE_OK);
    // Ends the run that failed with SQLITE_BUSY, so that the next step starts the insert afresh.
    sqlite3_reset(insert->m_pStmt);
    EXPECT_EQ(insert->Step(), SQLITE_DONE);
    insert->Release();
    other->Release();
}

}  // namespace
}  // namespace nesu
