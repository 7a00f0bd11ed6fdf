// One slot save with its thumbnail through SaveSlot, against plain SQLite
// calls that store the same header and variable blob plus the thumbnail's
// Stretch, in the same run and on the same disk.
//   ours:    SaveSlot: the header with the comment, time, page and page
//            states, the 800 x 600 screen stretched to 140 x 105, then the
//            session (open, "BEGIN;"), WriteHeader, ClearBacklog,
//            WriteValueData of 200 variables, Commit ("COMMIT;", close)
//   anchor:  the same Stretch into a header, then sqlite3_open16, "BEGIN;",
//            one INSERT OR REPLACE of the number, the header and the
//            ready-made variable blob, "COMMIT;", sqlite3_close
// Both save slots 1..99 over and over with a changed screen each time.
// Counter "ratio" = anchor time / our time (goal >= 0.83: a save costs at
// most 1.2x the anchor); "cost" is its inverse.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/dxsurface/surface.h"
#include "lib/text.h"
#include "script/save_database.h"
#include "script/saves/save_slots.h"
#include "script/state/game_state.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"

namespace nesu {
namespace {

using Clock = std::chrono::steady_clock;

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

struct SurfaceDeleter {
    void operator()(DxDraw::DxSurface* s) const { s->Release(); }
};
using Surface = std::unique_ptr<DxDraw::DxSurface, SurfaceDeleter>;

Surface MakeSurface(int w, int h) {
    Surface s(DxDraw::CreateSurface(32));
    s->Create(w, h);
    return s;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The anchor: the thumbnail's Stretch into the header, then the whole row in
// one INSERT of its own transaction.
bool PlainSave(const std::u16string& path, int number, DxDraw::DxSurface* screen, SAVEDATA2& header,
               const std::vector<uint8_t>& blob) {
    Surface thumb = MakeSurface(140, 105);
    const RECT target{0, 0, 140, 105}, whole{0, 0, 800, 600};
    thumb->Stretch(&target, screen, &whole);
    header.thumbnailHeader = *thumb->GetHeader();
    std::memcpy(header.thumbnailPixels, thumb->GetPixels(), thumb->GetPixelBytes());

    sqlite3* db = nullptr;
    bool ok = sqlite3_open16(path.c_str(), &db) == SQLITE_OK && Exec(db, "BEGIN;");
    if (ok) {
        sqlite3_stmt* st = nullptr;
        ok = sqlite3_prepare16_v2(
                 db, u"INSERT OR REPLACE INTO entry(id,number,header,backlog,value_data) VALUES(?1,?1,?2,NULL,?3);", -1,
                 &st, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_bind_int(st, 1, number);
            sqlite3_bind_blob(st, 2, &header, sizeof header, SQLITE_STATIC);
            sqlite3_bind_blob(st, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
            ok = sqlite3_step(st) == SQLITE_DONE;
        }
        sqlite3_finalize(st);
        ok = ok && Exec(db, "COMMIT;");
    }
    sqlite3_close(db);
    return ok;
}

void BM_SaveSlot(benchmark::State& state) {
    Folder ours_folder("slots_ours");
    Folder anchor_folder("slots_anchor");
    SaveDatabase anchor_db;
    anchor_db.SetFolder(anchor_folder.U16());
    TheSaveDatabase.SetFolder(ours_folder.U16());
    for (SaveDatabase* db : {&anchor_db, &TheSaveDatabase}) {
        SaveDatabaseSession session(*db);
        db->CreateTables();
        session.Commit();
    }
    const std::u16string anchor_path = anchor_db.path();

    Surface screen = MakeSurface(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) std::memset(screen->GetPixelAddress(x, y), (x * 7 + y * 3) & 0xFF, 3);
    DxDraw::DxSprite sprite(screen.get(), nullptr, 0);
    ScreenSprite = &sprite;
    PageState[PAGE_BASE] = {2, "BGA0102"};
    PageState[PAGE_BGM] = {1, "BGM01"};
    for (int k = 0; k < 200; ++k) TextScript::ScriptVariables.Set(Utf8ToUtf16("FLAG_" + std::to_string(k)), k * 3);
    auto header = std::make_unique<SAVEDATA2>();
    std::strcpy(header->comment, "bench");
    header->pageState[PAGE_BASE] = PageState[PAGE_BASE];
    header->pageState[PAGE_BGM] = PageState[PAGE_BGM];

    double anchor_s = 0, ours_s = 0;
    int saves = 0;
    for (auto _ : state) {
        const int slot = 1 + saves % 99;
        // A changed screen and variables for every save, made outside the
        // timed parts.
        screen->FillXYWH((saves * 37) % 760, (saves * 11) % 560, 40, 40, 0x10203 * (saves & 0x7F), 255);
        TextScript::ScriptVariables.Set(u"FLAG_0", saves);
        TextScript::SnapshotVariables();
        TextScript::CurrentPage = saves;
        header->page = saves;
        const std::vector<uint8_t> blob = EncodeVariables(TextScript::SavedVariables);
        ++saves;

        const auto t0 = Clock::now();
        if (!PlainSave(anchor_path, slot, screen.get(), *header, blob)) state.SkipWithError("plain save failed");
        const auto t1 = Clock::now();
        if (!SaveSlot(slot, u"bench")) state.SkipWithError("SaveSlot failed");
        const auto t2 = Clock::now();
        anchor_s += std::chrono::duration<double>(t1 - t0).count();
        const double mine = std::chrono::duration<double>(t2 - t1).count();
        ours_s += mine;
        state.SetIterationTime(mine);
    }
    ScreenSprite = nullptr;
    sprite.SetSurface(nullptr);
    TextScript::ScriptVariables.Clear();
    TextScript::SavedVariables.Clear();
    TheSaveDatabase.SetFolder(u"");

    const double n = static_cast<double>(state.iterations());
    state.counters["ratio"] = ours_s > 0 ? anchor_s / ours_s : 0;
    state.counters["cost"] = anchor_s > 0 ? ours_s / anchor_s : 0;
    state.counters["anchor_ms"] = n > 0 ? 1000 * anchor_s / n : 0;
}
BENCHMARK(BM_SaveSlot)->Name("script/saves/save_slot")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace nesu

BENCHMARK_MAIN();
