// One slot save through the save database, against plain SQLite calls that
// store the same bytes, in the same run and the same folder.
//   ours:    session (open, "BEGIN;"), WriteHeader, ClearBacklog,
//            WriteValueData of 200 variables, Commit ("COMMIT;", close)
//   anchor:  sqlite3_open16, "BEGIN;", one INSERT (OR REPLACE, keyed by the
//            slot number) of the number, the header and the ready-made
//            variable blob, "COMMIT;", sqlite3_close
//   same:    plain calls running the statements ours runs, in the same
//            order (what the wrapper layer itself adds)
// All three save slots 1..99 over and over with new bytes each time, so each
// file keeps 99 rows and every save really writes its pages.
// Counter "ratio" = anchor time / our time (goal >= 0.91: a save costs at
// most 1.1x the plain INSERT); "cost" is its inverse; "same_ratio" = time of
// the plain calls of the same statements / our time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "bench/script/save_bench_support.h"
#include "lib/text.h"
#include "script/records/save_database.h"

namespace nesu {
namespace {

using Clock = std::chrono::steady_clock;
using bench::PlainInsert;
using bench::PlainSave;
using bench::RunPlain;
using bench::SaveFile;

// The statements of a slot save, through the plain calls.
bool PlainSameStatements(sqlite3* db, int number, const SAVEDATA2& header, const std::vector<uint8_t>& blob) {
    const auto bind_number = [&](int index) { return [&, index](sqlite3_stmt* st) { sqlite3_bind_int(st, index, number); }; };
    const int found = RunPlain(db, u"SELECT header FROM entry WHERE number=?;", bind_number(1));
    if (found != SQLITE_ROW && found != SQLITE_DONE) return false;
    const auto bind_header = [&](int header_index, int number_index) {
        return [&, header_index, number_index](sqlite3_stmt* st) {
            sqlite3_bind_blob(st, header_index, &header, sizeof header, SQLITE_STATIC);
            sqlite3_bind_int(st, number_index, number);
        };
    };
    const int written = found == SQLITE_ROW
                            ? RunPlain(db, u"UPDATE entry SET header=? WHERE number=?;", bind_header(1, 2))
                            : RunPlain(db, u"INSERT INTO entry(number,header) VALUES(?,?);", bind_header(2, 1));
    return written == SQLITE_DONE &&
           RunPlain(db, u"UPDATE entry SET backlog=? WHERE number=?;", bind_number(2)) == SQLITE_DONE &&
           RunPlain(db, u"UPDATE entry SET value_data=? WHERE number=?;", [&](sqlite3_stmt* st) {
               sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
               sqlite3_bind_int(st, 2, number);
           }) == SQLITE_DONE;
}

void BM_SlotSave(benchmark::State& state) {
    SaveFile ours("ours");
    SaveFile anchor("anchor");
    SaveFile same("same");
    const std::u16string anchor_path = anchor.db.path();
    const std::u16string same_path = same.db.path();

    auto header = std::make_unique<SAVEDATA2>();
    std::strcpy(header->comment, "bench");
    TextScript::VariableMap vars;
    for (int k = 0; k < 200; ++k) vars.Set(Utf8ToUtf16("FLAG_" + std::to_string(k)), k * 3);
    std::vector<uint8_t> blob;

    double anchor_s = 0, same_s = 0, ours_s = 0;
    int saves = 0;
    int last_slot = 1;
    for (auto _ : state) {
        const int slot = 1 + saves % 99;  // the dialog's slots, over and over
        // New bytes for every save (SQLite skips pages that did not change),
        // made outside the timed parts.
        auto* body = reinterpret_cast<uint8_t*>(header.get()) + offsetof(SAVEDATA2, time);
        for (size_t i = 0; i < sizeof(SAVEDATA2) - offsetof(SAVEDATA2, time); ++i)
            body[i] = static_cast<uint8_t>(i * 13 + saves);
        vars.Set(u"FLAG_0", saves);
        blob = EncodeVariables(vars);
        ++saves;
        last_slot = slot;

        const auto t0 = Clock::now();
        if (!PlainSave(anchor_path, [&](sqlite3* db) { return PlainInsert(db, slot, *header, blob); }))
            state.SkipWithError("plain insert failed");
        const auto t1 = Clock::now();
        if (!PlainSave(same_path, [&](sqlite3* db) { return PlainSameStatements(db, slot, *header, blob); }))
            state.SkipWithError("plain statements failed");
        const auto t2 = Clock::now();
        try {
            SaveDatabaseSession session(ours.db);
            ours.db.WriteHeader(slot, header.get());
            ours.db.ClearBacklog(slot);
            ours.db.WriteValueData(slot, vars);
            session.Commit();
        } catch (const ExceptionHandle&) {
            state.SkipWithError("save failed");
        }
        const auto t3 = Clock::now();
        anchor_s += std::chrono::duration<double>(t1 - t0).count();
        same_s += std::chrono::duration<double>(t2 - t1).count();
        const double mine = std::chrono::duration<double>(t3 - t2).count();
        ours_s += mine;
        state.SetIterationTime(mine);
    }
    {
        SaveDatabaseSession session(ours.db);
        auto back = std::make_unique<SAVEDATA2>();
        ours.db.ReadHeader(last_slot, back.get());
        TextScript::VariableMap read;
        ours.db.ReadValueData(last_slot, read);
        if (std::memcmp(back.get(), header.get(), sizeof(SAVEDATA2)) != 0 || read.size() != vars.size())
            state.SkipWithError("the saved slot does not read back");
        session.Commit();
    }
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (sizeof(SAVEDATA2) + blob.size())));
    state.counters["ratio"] = ours_s > 0 ? anchor_s / ours_s : 0;
    state.counters["cost"] = anchor_s > 0 ? ours_s / anchor_s : 0;
    state.counters["same_ratio"] = ours_s > 0 ? same_s / ours_s : 0;
    state.counters["anchor_ms"] = n > 0 ? 1000 * anchor_s / n : 0;
    state.counters["same_ms"] = n > 0 ? 1000 * same_s / n : 0;
}
BENCHMARK(BM_SlotSave)->Name("script/save_database/slot_save")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace nesu

BENCHMARK_MAIN();
