// A save in the running game, against the same writes through plain SQLite
// calls on the same disk.
//
// The program runs in-process on the headless backend with the demo data
// and sound off (game_rig.h); the player of player.h starts a new game and
// reads on. At two idle page waits the saves are made from the frame hook,
// between two frames (so no frame's time holds them), on the live game: its
// screen, page state, variables and its save.dat in the documents folder.
//   at the page of BGA1000   the thumbnail comes from the archive's
//                            "thumb/BGA" TIFF (a GRP picture is the base)
//   at the first CHR page    the thumbnail is the 800 x 600 screen, stretched
// The plain side writes into a copy of the game's save.dat made at the
// start of each page's rounds, in a folder beside it, so that both start
// from the same rows laid out in the same pages. Each round, in turn:
//   slot        SaveSlot(n, comment), what the save dialog runs: a session
//               (open, "BEGIN;"), the header with the thumbnail, the row
//               written, "COMMIT;", close
//   slot plain  sqlite3_open16 on the copy, "BEGIN;", the UPDATE of the
//               slot's row with the very header bytes SaveSlot wrote and
//               the variable blob (an INSERT when there is none),
//               "COMMIT;", sqlite3_close
//   quick       QuickSave(), what the message window's button runs: the save
//               as number 100, 99 deleted, 98..91 moved up, 100 made 91, in
//               one transaction
//   quick plain the same: open, "BEGIN;", the INSERT of 100, the DELETE of 99,
//               the nine UPDATEs of the numbers, "COMMIT;", close
//   thumbnail   the thumbnail alone (MakeSlotThumbnail), to show its share
// Counters: slot_cost and quick_cost = ours / plain with the thumbnail's
// time added to the plain side (goal at most 1.2); *_cost_writes the same
// against the plain writes alone; *_ms the medians; thumb_ms.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/game/game_rig.h"
#include "bench/game/player.h"
#include "bench/script/save_bench_support.h"
#include "lib/text.h"
#include "script/records/save_blobs.h"
#include "script/records/save_database.h"
#include "script/saves/save_slots.h"
#include "script/saves/slot_thumbnail.h"
#include "script/state/game_state.h"
#include "script/textscript/variables.h"

namespace nesu {
namespace {

constexpr int kRuns = 3;
constexpr int kRounds = 40;  // at each of the two pages

// The plain slot save: the row of the slot updated, or inserted when
// there is none.
bool PlainSlotSave(sqlite3* db, int number, const SAVEDATA2& header, const std::vector<uint8_t>& blob) {
    auto bind_row = [&](sqlite3_stmt* st) {
        sqlite3_bind_int(st, 1, number);
        sqlite3_bind_blob(st, 2, &header, sizeof header, SQLITE_STATIC);
        sqlite3_bind_blob(st, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    };
    if (bench::RunPlain(db, u"UPDATE entry SET header=?2, backlog=NULL, value_data=?3 WHERE number=?1;", bind_row) !=
        SQLITE_DONE)
        return false;
    if (sqlite3_changes(db) > 0) return true;
    return bench::RunPlain(db, u"INSERT INTO entry(number,header,backlog,value_data) VALUES(?1,?2,NULL,?3);",
                           bind_row) == SQLITE_DONE;
}

// The plain quick save: the new row as 100, then the ring moved on.
bool PlainQuickSave(sqlite3* db, const SAVEDATA2& header, const std::vector<uint8_t>& blob) {
    if (!PlainSlotSave(db, 100, header, blob)) return false;
    if (bench::RunPlain(db, u"DELETE FROM entry WHERE number=99;", [](sqlite3_stmt*) {}) != SQLITE_DONE) return false;
    auto renumber = [&](int from, int to) {
        return bench::RunPlain(db, u"UPDATE entry SET number=?1 WHERE number=?2;", [&](sqlite3_stmt* st) {
                   sqlite3_bind_int(st, 1, to);
                   sqlite3_bind_int(st, 2, from);
               }) == SQLITE_DONE;
    };
    for (int n = kLastQuickSaveNumber - 1; n >= kFirstQuickSaveNumber; --n)
        if (!renumber(n, n + 1)) return false;
    return renumber(100, kFirstQuickSaveNumber);
}

// What is timed, in the order of the figures a run gives back: the two
// saves, and the plain side's writes and thumbnail apart.
enum Measure : int { kSlot, kSlotWrites, kSlotThumb, kQuick, kQuickWrites, kQuickThumb, kMeasures };

template <class F>
double Time(F&& f, bool& ok) {
    const auto t0 = bench::SteadyClock::now();
    ok = ok && f();
    return bench::Seconds(t0, bench::SteadyClock::now());
}

// The rounds of saves at one page, on the live game; each round's times
// are appended to `times`. In turns, a round's saves go ours first or plain
// first.
bool SaveRounds(const std::u16string& plain_path, std::vector<double>& times) {
    auto header = std::make_unique<SAVEDATA2>();
    bool ok = true;
    // The header the plain side writes: the one SaveSlot wrote last (its
    // thumbnail made again by the plain side), and the variables' blob.
    std::vector<uint8_t> blob;
    auto take_saved = [&](int number) {
        SaveDatabaseSession session;
        TheSaveDatabase.ReadHeader(number, header.get());
        session.Commit();
        blob = EncodeVariables(TextScript::SavedVariables);
    };
    auto thumbnail = [&] {
        MakeSlotThumbnail(*header);
        return true;
    };
    for (int r = 0; r < kRounds && ok; ++r) {
        const int number = 1 + r;
        double t[kMeasures] = {};
        auto slot = [&] { return SaveSlot(number, u"ベンチ"); };
        auto slot_writes = [&] {
            return bench::PlainSave(plain_path, [&](sqlite3* db) { return PlainSlotSave(db, number, *header, blob); });
        };
        auto quick = [] { return QuickSave(); };
        auto quick_writes = [&] {
            return bench::PlainSave(plain_path, [&](sqlite3* db) { return PlainQuickSave(db, *header, blob); });
        };
        if (r == 0) {
            ok = SaveSlot(number, u"ベンチ");
            if (ok) take_saved(number);
        }
        if (r % 2 == 0) {
            t[kSlot] = Time(slot, ok);
            if (ok) take_saved(number);
            t[kSlotThumb] = Time(thumbnail, ok);
            t[kSlotWrites] = Time(slot_writes, ok);
            t[kQuick] = Time(quick, ok);
            t[kQuickThumb] = Time(thumbnail, ok);
            t[kQuickWrites] = Time(quick_writes, ok);
        } else {
            t[kSlotThumb] = Time(thumbnail, ok);
            t[kSlotWrites] = Time(slot_writes, ok);
            t[kSlot] = Time(slot, ok);
            t[kQuickThumb] = Time(thumbnail, ok);
            t[kQuickWrites] = Time(quick_writes, ok);
            t[kQuick] = Time(quick, ok);
            if (ok) take_saved(number);
        }
        times.insert(times.end(), t, t + kMeasures);
    }
    return ok;
}

// One game: the rounds at the page of BGA1000 (a "thumb/" picture) and at
// the first CHR page (the screen as thumbnail). Gives the picture page's
// rounds, then the screen page's.
std::vector<double> SaveInGame() {
    bench::RunFolder folder("save");
    bench::ProgramRun run(folder);
    bench::Player player(run);
    player.readFrames = 20;
    std::u16string plain_path;
    std::vector<double> picture_times, screen_times;
    bool at_picture = false, at_screen = false, ok = true;
    player.atIdlePage = [&](uint64_t) {
        const bool picture = bench::BaseGrpCode() == "BGA1000";
        const bool chr = PageState[PAGE_BASE].kind == 3;
        if ((picture && at_picture) || (chr && at_screen) || (!picture && !chr)) return;
        // The plain side's database: a copy of the game's save.dat as it
        // stands now (no connection is open between frames), beside it.
        const std::filesystem::path game = Utf16ToUtf8(TheSaveDatabase.path());
        const std::filesystem::path beside = game.parent_path() / "plain";
        std::filesystem::remove_all(beside);
        std::filesystem::create_directories(beside);
        std::filesystem::copy_file(game, beside / game.filename());
        plain_path = Utf8ToUtf16((beside / game.filename()).string());
        if (picture) {
            at_picture = true;
            ok = SaveRounds(plain_path, picture_times) && ok;
        } else {
            at_screen = true;
            ok = SaveRounds(plain_path, screen_times) && ok;
        }
        if (at_picture && at_screen) run.platform.Quit();
    };
    if (run.Run({u"-s"}) != 0 || !at_picture || !at_screen || !ok) return {};
    picture_times.insert(picture_times.end(), screen_times.begin(), screen_times.end());
    return picture_times;
}

void BM_Save(benchmark::State& state) {
    // [page][measure]: every round's time
    std::vector<double> times[2][kMeasures];
    for (auto _ : state) {
        std::vector<double> v;
        std::string error;
        const size_t per_page = static_cast<size_t>(kRounds) * kMeasures;
        if (!bench::InChild(SaveInGame, &v, &error) || v.size() != 2 * per_page) {
            state.SkipWithError(error.empty() ? "the saves did not run" : error.c_str());
            return;
        }
        for (size_t i = 0; i < v.size(); ++i) times[i / per_page][i % kMeasures].push_back(v[i]);
    }
    const char* pages[] = {"picture_", "screen_"};
    for (int p = 0; p < 2; ++p) {
        const std::vector<double>* t = times[p];
        std::vector<double> slot_plain, quick_plain;
        for (size_t i = 0; i < t[kSlot].size(); ++i) {
            slot_plain.push_back(t[kSlotThumb][i] + t[kSlotWrites][i]);
            quick_plain.push_back(t[kQuickThumb][i] + t[kQuickWrites][i]);
        }
        const double slot = bench::SpreadOf(t[kSlot]).median, quick = bench::SpreadOf(t[kQuick]).median;
        const double slot_anchor = bench::SpreadOf(slot_plain).median;
        const double quick_anchor = bench::SpreadOf(quick_plain).median;
        const double slot_writes = bench::SpreadOf(t[kSlotWrites]).median;
        const double quick_writes = bench::SpreadOf(t[kQuickWrites]).median;
        const std::string at = pages[p];
        state.counters[at + "slot_cost"] = slot / slot_anchor;
        state.counters[at + "quick_cost"] = quick / quick_anchor;
        state.counters[at + "slot_cost_writes"] = slot / slot_writes;
        state.counters[at + "quick_cost_writes"] = quick / quick_writes;
        state.counters[at + "slot_cost_mean"] = bench::SpreadOf(t[kSlot]).mean / bench::SpreadOf(slot_plain).mean;
        state.counters[at + "quick_cost_mean"] = bench::SpreadOf(t[kQuick]).mean / bench::SpreadOf(quick_plain).mean;
        state.counters[at + "slot_ms"] = 1000 * slot;
        state.counters[at + "slot_plain_ms"] = 1000 * slot_anchor;
        state.counters[at + "quick_ms"] = 1000 * quick;
        state.counters[at + "quick_plain_ms"] = 1000 * quick_anchor;
        state.counters[at + "thumb_ms"] = 1000 * bench::SpreadOf(t[kSlotThumb]).median;
    }
}
BENCHMARK(BM_Save)->Name("game/save")->Iterations(kRuns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesu

BENCHMARK_MAIN();
