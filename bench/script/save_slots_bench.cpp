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

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "bench/script/save_bench_support.h"
#include "dxdraw/dxdraw/sprite.h"
#include "dxdraw/dxsurface/surface.h"
#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "script/records/save_database.h"
#include "script/saves/save_slots.h"
#include "script/state/game_state.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"

namespace nesu {
namespace {

using Clock = std::chrono::steady_clock;

using Surface = ComPtr<DxDraw::DxSurface>;

Surface MakeSurface(int w, int h) {
    Surface s(DxDraw::CreateSurface(32));
    s->Create(w, h);
    return s;
}

// The anchor: the thumbnail's Stretch into the header, then the whole row in
// one INSERT of its own transaction.
bool AnchorSave(const std::u16string& path, int number, DxDraw::DxSurface* screen, SAVEDATA2& header,
                const std::vector<uint8_t>& blob) {
    Surface thumb = MakeSurface(140, 105);
    const RECT target{0, 0, 140, 105}, whole{0, 0, 800, 600};
    thumb->Stretch(&target, screen, &whole);
    header.thumbnailHeader = *thumb->GetHeader();
    std::memcpy(header.thumbnailPixels, thumb->GetPixels(), thumb->GetPixelBytes());
    return bench::PlainSave(path, [&](sqlite3* db) { return bench::PlainInsert(db, number, header, blob); });
}

void BM_SaveSlot(benchmark::State& state) {
    bench::SaveFile ours("slots_ours", &TheSaveDatabase);
    bench::SaveFile anchor("slots_anchor");
    const std::u16string anchor_path = anchor.db.path();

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
        if (!AnchorSave(anchor_path, slot, screen.get(), *header, blob)) state.SkipWithError("plain save failed");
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
