// Start-up: from the call of WinMain (what main does after joining its
// arguments) until the title's fade-in has finished, against compiling the
// scenario and decoding the pictures shown on the way, each measured in a
// fresh process (game_rig.h).
//
//   ours     the program in-process on the headless backend with sound off
//            (-s): the settings, the window, the engine's start-up, the
//            game data opened, the system sounds, the system sheet, the
//            font list, config.xml, the brand splash (clicked through as a
//            player in a hurry does: the first click shows it whole, the
//            next ends its hold, the next its fade-out), the session (iv.txt
//            and the scenario compiled, save.dat opened), the title sheet
//            and the 16 frames of the title's fade-in, up to the end of the
//            work of the first frame that shows the title whole (checked
//            against the title sheet's pixels). Only the frames' work
//            counts: the time between frames (the fade's pacing, which the
//            virtual clock stands for) is the platform's.
//   anchor   in a process of its own: "iv.txt" and "_start.txt" read from
//            the script archive and compiled as the session does, and the
//            two pictures shown, "brand.png" and "title/title.png", read
//            from the archive and decoded by plain libpng into 32-bit rows
//            (a yardstick that does not move with the game's own picture
//            loading).
//
// game/startup starts as a player usually does, with nesu.ini and save.dat
// left by an earlier run; game/startup_first is the very first start, which
// also creates the settings folder and the save database;
// game/startup_watched is game/startup with the splash watched to its end
// (its fade-in, its 5 s hold and its fade-out drawn frame by frame).
// Counter cost = ours / anchor (goal at most 2; game/startup_watched is
// measured for comparison only, as that start-up is paced by the splash);
// ours_ms and anchor_ms are the means over the runs; system_ms is the
// decoding of the system sheet (not shown before the title), title_frame
// the frame at which the title began (the frames of the splash before it).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/game/game_rig.h"
#include "bench/game/player.h"
#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "script/pictures/script_image.h"
#include "script/flow/game_session.h"
#include "script/play/script_state_app.h"
#include "script/state/game_state.h"
#include "script/textscript/variables.h"

namespace nesu {
namespace {

constexpr int kRuns = 5;
// The title's fade-in: 16 frames from the first frame of the title (the
// session's first frame, which holds the compile and the title sheet's
// decoding); the frame after them draws the title plainly.
constexpr uint64_t kTitleFadeFrames = 16;

// Whether the window shows the title sheet's background where no button
// stands.
bool TitleShownWhole(const platform::RecordingPresenter& window) {
    SurfaceRef sheet(LoadScriptImage(ScriptArchive, u"title/title", 0, 0));
    const POINT probes[] = {{10, 10}, {400, 40}, {120, 300}, {300, 580}, {790, 590}, {790, 100}};
    for (const POINT& p : probes) {
        const uint8_t* px = sheet->GetPixelAddress(p.x, p.y);
        const uint32_t rgb = uint32_t{px[2]} << 16 | uint32_t{px[1]} << 8 | px[0];
        if (window.PixelAt(p.x, p.y) != rgb) return false;
    }
    return true;
}

// One start of the program: its work in seconds until the title is shown
// whole, and the frame at which the title began; empty when it went wrong.
std::vector<double> StartOnce(const bench::RunFolder& folder, bool click_splash) {
    bench::ProgramRun run(folder);
    bench::Player player(run);
    player.clickSplash = click_splash;
    uint64_t title = 0;
    double work = 0;
    bool whole = false;
    player.pages = 0;
    auto watch = run.atWorkEnd;
    run.atWorkEnd = [&](uint64_t frame, double seconds) {
        watch(frame, seconds);
        if (!title && bench::TitleBegun()) title = frame;
        if (title && frame == title + kTitleFadeFrames) {
            work = run.work_seconds;
            whole = TitleShownWhole(run.platform.image());
            run.platform.Quit();
        }
    };
    if (run.Run({u"-s"}) != 0 || !whole) return {};
    return {work, static_cast<double>(title)};
}

// A PNG member of the script archive read and decoded by plain libpng into
// blue, green, red and alpha rows; false when it cannot be read or decoded.
bool DecodeWithLibpng(std::u16string_view member, std::vector<uint8_t>& pixels) {
    uint32_t size = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> bytes(
        static_cast<uint8_t*>(ReadArchiveMember(ScriptArchive, member, nullptr, &size)), std::free);
    if (!bytes) return false;
    // libpng's simplified reader: any PNG to 8-bit blue, green, red, alpha,
    // errors as a false return.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.get(), size)) return false;
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// The anchor, in a fresh process: the compile and the two pictures.
std::vector<double> AnchorOnce() {
    if (!bench::OpenDemoArchives()) return {};
    const auto t0 = bench::SteadyClock::now();
    {
        ScriptStateGroup_App group;
        const ScriptText iv = LoadScriptFile(u"iv.txt");
        group.LoadIVTables(iv.data(), iv.size(), u"iv.txt");
        const ScriptText start = LoadScriptFile(u"_start.txt");
        group.Compile(start.data(), start.size(), u"_start.txt");
    }
    const auto t1 = bench::SteadyClock::now();
    std::vector<uint8_t> brand, sheet;
    if (!DecodeWithLibpng(u"brand.png", brand) || !DecodeWithLibpng(u"title/title.png", sheet)) return {};
    const auto t2 = bench::SteadyClock::now();
    SurfaceRef system(LoadScriptImage(SystemArchive, u"SYSTEM", 0, 0));
    const auto t3 = bench::SteadyClock::now();
    TextScript::ClearScriptVariables();
    return {bench::Seconds(t0, t1), bench::Seconds(t1, t2), bench::Seconds(t2, t3)};
}

void BM_Startup(benchmark::State& state, bool first_start, bool click_splash) {
    bench::RunFolder folder("startup");
    std::string error;
    std::vector<double> v;
    if (!first_start && !bench::InChild([&] { return StartOnce(folder, true); }, &v, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double ours = 0, compile = 0, pictures = 0, system = 0, title = 0;
    int runs = 0;
    for (auto _ : state) {
        if (first_start) std::filesystem::remove_all(folder.path() / "docs/brindlecot");
        if (!bench::InChild([&] { return StartOnce(folder, click_splash); }, &v, &error) || v.size() != 2) {
            state.SkipWithError(error.empty() ? "the title was not shown whole after its fade-in" : error.c_str());
            return;
        }
        ours += v[0];
        title += v[1];
        if (!bench::InChild(AnchorOnce, &v, &error) || v.size() != 3) {
            state.SkipWithError(error.empty() ? "the anchor could not open the demo data" : error.c_str());
            return;
        }
        compile += v[0];
        pictures += v[1];
        system += v[2];
        ++runs;
    }
    const double anchor = compile + pictures;
    state.counters["cost"] = anchor > 0 ? ours / anchor : 0;
    state.counters["ours_ms"] = 1000 * ours / runs;
    state.counters["anchor_ms"] = 1000 * anchor / runs;
    state.counters["compile_ms"] = 1000 * compile / runs;
    state.counters["pictures_ms"] = 1000 * pictures / runs;
    state.counters["system_ms"] = 1000 * system / runs;
    state.counters["title_frame"] = title / runs;
}

BENCHMARK_CAPTURE(BM_Startup, later, false, true)
    ->Name("game/startup")
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Startup, first, true, true)
    ->Name("game/startup_first")
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Startup, watched, false, false)
    ->Name("game/startup_watched")
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesu

BENCHMARK_MAIN();
