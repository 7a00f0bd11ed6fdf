// A saver killed at random moments: the file stays sound and every save it
// reported as committed is there, whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "script/records/save_database.h"
#include "tests/script/records/save_test_support.h"
#include "tests/support/temp_folder.h"

namespace nesu {
namespace {

// Few slots, so the saver soon comes round again and kills also hit saves that replace an existing
// row.
constexpr int kSlots = 12;
constexpr int kVariables = 40;

// Which save wrote a slot: the child's run and its save count.
struct Stamp {
    // run comes before save because the defaulted comparison goes by declaration order: {3, 0} is
    // newer than {2, 500}. The two fields are also copied as raw bytes into the header.
    int32_t run;
    int32_t save;
    auto operator<=>(const Stamp&) const = default;
};

// The sum is cut to its low 8 bits. For run 1, save 2 and index 8 it is 131 + 34 + 56 = 221.
// Successive saves shift the pattern by 17, so a header mixed from two of them shows.
uint8_t PatternByte(const Stamp& s, size_t i) { return static_cast<uint8_t>(s.run * 131 + s.save * 17 + i * 7); }

std::u16string VariableName(int k) {
    const std::string digits = std::to_string(k);
    // The digits are ASCII, so widening each char gives the right UTF-16 unit.
    return u"V" + std::u16string(digits.begin(), digits.end());
}
// Run 2, save 3, variable 4 gives 200304. Saves are 100 apart and k stays below 40, so within a
// run no two saves share a value.
int32_t VariableValue(const Stamp& s, int k) { return s.run * 100000 + s.save * 100 + k; }

void FillHeader(SAVEDATA2& h, const Stamp& s) {
    h = SAVEDATA2{};
    const std::span<uint8_t> body = test::HeaderBody(h);
    // The stamp lies at the start of the body, where ExpectSlotIntact reads it back to learn which
    // save wrote the row. The pattern fills the rest.
    std::memcpy(body.data(), &s, sizeof s);
    for (size_t i = sizeof s; i < body.size(); ++i) body[i] = PatternByte(s, i);
}

// The child: saves slot after slot, one transaction each, and reports each
// stamp on the pipe once its commit has returned. Never returns.
[[noreturn]] void RunSaver(const std::u16string& folder, int run, int report_fd) {
    // Opened in the child itself: an SQLite connection must not be carried across a fork.
    SaveDatabase db;
    db.SetFolder(folder);
    auto header = std::make_unique<SAVEDATA2>();
    for (int32_t save = 0;; ++save) {
        const Stamp stamp{run, save};
        // Saves 0 to 11 go to slots 1 to 12, and save 12 returns to slot 1.
        const int number = 1 + save % kSlots;
        FillHeader(*header, stamp);
        TextScript::VariableMap vars;
        for (int k = 0; k < kVariables; ++k) vars.Set(VariableName(k), VariableValue(stamp, k));
        try {
            SaveDatabaseSession session(db);
            db.WriteHeader(number, header.get());
            db.ClearBacklog(number);
            db.WriteValueData(number, vars);
            session.Commit();
        } catch (...) {
            // _exit skips the exit handlers and buffered output the child inherited from the test
            // program. Codes 3 and 4 tell a failed save from a failed report.
            _exit(3);
        }
        const int32_t record[3] = {number, stamp.run, stamp.save};
        // Written after Commit has returned, so no save is reported before it is committed.
        // Records already in the pipe outlive the killed child.
        if (write(report_fd, record, sizeof record) != sizeof record) _exit(4);
    }
}

// Checks one slot's row: one row, a whole header, variables of the same
// save, and at least as new as the reported stamp.
void ExpectSlotIntact(test::PlainDb& plain, int number, const Stamp& reported) {
    SCOPED_TRACE(number);
    const test::Rows rows =
        plain.Query("SELECT header, value_data FROM entry WHERE number=" + std::to_string(number) + ";");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0][0] && rows[0][1]);
    const std::string& header = *rows[0][0];
    ASSERT_EQ(header.size(), sizeof(SAVEDATA2));
    SAVEDATA2 h;
    std::memcpy(&h, header.data(), sizeof h);
    Stamp stored;
    const std::span<uint8_t> body = test::HeaderBody(h);
    std::memcpy(&stored, body.data(), sizeof stored);
    // The row may be newer than the report, because the kill can fall between the commit and the
    // write to the pipe. Slot 11 reported with save 10 may already hold save 22.
    EXPECT_GE(stored, reported);
    size_t bad = 0;
    // Mismatches are counted, so a torn header gives one failure and not one for each byte.
    for (size_t i = sizeof stored; i < body.size(); ++i) bad += body[i] != PatternByte(stored, i);
    EXPECT_EQ(bad, 0u);
    const std::string& blob = *rows[0][1];
    TextScript::VariableMap vars;
    EXPECT_EQ(DecodeVariables({reinterpret_cast<const uint8_t*>(blob.data()), blob.size()}, vars), kVariables);
    for (int k = 0; k < kVariables; ++k) {
        const TextScript::Variable* v = vars.Find(0, VariableName(k));
        ASSERT_NE(v, nullptr);
        // Compared with the stamp from the header, not the reported one: header and variables must
        // come from the same transaction.
        EXPECT_EQ(v->value, VariableValue(stored, k));
    }
}

TEST(SaveDatabaseCrash, EveryReportedSaveSurvivesAKill) {
    test::TempFolder folder;
    const std::u16string folder_path = folder.U16("");
    {
        // This scope ends before the first fork, so no child inherits an open database.
        SaveDatabase db;
        db.SetFolder(folder_path);
        SaveDatabaseSession session(db);
        db.CreateTables();
        session.Commit();
    }
    // The seed fixes the sequence of delays. Where a kill lands still depends on scheduling, hence
    // the many runs.
    std::mt19937 rng(20240905);
    std::uniform_int_distribution<int> delay_us(500, 25000);
    std::map<int, Stamp> reported;  // slot number -> newest reported save
    int reports = 0;
    int kills_inside_a_save = 0;
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            RunSaver(folder_path, run, fds[1]);
        }
        // The parent must give up its own write end, or the read loop below would wait forever and
        // never see the end of the pipe.
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A saver that exited with 3 or 4 before the kill was not killed by the signal, which is a
        // failure of its own.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself with " << WEXITSTATUS(status);
        int32_t record[3];
        while (read(fds[0], record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
            // Records arrive in the order they were written, so the last one for a slot is its
            // newest. The map is kept across runs, and older slots are checked again after later
            // kills.
            reported[record[0]] = Stamp{record[1], record[2]};
            ++reports;
        }
        close(fds[0]);

        // A journal left behind: the kill fell inside a transaction.
        std::error_code ec;
        // Looked at before SQLite reads the file, since that rolls the journal back and removes
        // it. For a missing file file_size returns a huge value and sets ec, which the second
        // condition rules out.
        if (std::filesystem::file_size(folder.Native("save.dat-journal"), ec) > 0 && !ec) ++kills_inside_a_save;
        test::PlainDb plain(folder.Native("save.dat"));
        ASSERT_EQ(plain.Value("PRAGMA integrity_check;"), "ok");
        for (const auto& [number, stamp] : reported) ExpectSlotIntact(plain, number, stamp);
        // A fatal assertion inside ExpectSlotIntact returns from that helper alone, so the loop
        // has to stop itself.
        if (HasFatalFailure() || HasFailure()) break;
    }
    // These two keep the test from passing without having tested anything: some saves must have
    // been reported, and some kills must have left a journal.
    EXPECT_GT(reports, 0);
    EXPECT_GT(kills_inside_a_save, 0);
}

}  // namespace
}  // namespace nesu
