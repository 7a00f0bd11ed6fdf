// The game's frames as a player meets them: the built program's code run
// in-process on the headless backend with the demo data (game_rig.h), the
// player of player.h clicking through the splash, starting a new game and
// reading the prologue and the library road for 45 pages. Each frame's
// work is timed with a steady clock between the platform's frame hook
// points, so the time the platform spends between frames (the virtual
// clock, the audio pull) is not part of it.
//
// Counters, each a share of the 1/60 s frame (the mean over the frames of
// that kind in all runs, and the worst frame):
//   idle_page       an idle page-break frame              goal < 0.02
//   printing        a frame that prints a message character  goal < 0.10
//   grp_change      the frame of a GRP change with two layers
//                   (BGA1000: BGA0000 and BGA1000; BGC0100: BGC0000 and
//                   BGC0100), which composes both pictures: BGA1000's
//                   were decoded ahead while the page before it waited,
//                   BGC0100's (after a choice) start decoding in the same
//                   frame, at the page break its label follows
//                                   goal < 0.15, grp_change_max < 0.25
//   grp_fade        each frame of those changes' fades    goal < 0.50
//   first_grp       the first picture of the game (EVG100000, two layers
//                   as well, decoded from the run's start on); its frame
//                   also holds the session's start after the title (the
//                   scene graph built) and the first music and effect
//                   started                               goal < 0.40
//   grp_decode      for comparison, in a process of its own: the two
//                   changes' pictures read from the archive and decoded
//                   (LoadScriptImage), the mean per change
//   grp_compose     the same pictures composed onto an 800 x 600 surface
//                   (ComposeGrpLayers: decoding and blitting), per change
// game/frames runs with sound off (-s); game/frames_sound with sound on,
// where the mix and a new stream's first decode run in the platform's
// time between frames, as they run on the sound thread with a real device,
// and are shown apart (platform_ms: the platform's time per run).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/game/game_rig.h"
#include "bench/game/player.h"
#include "script/pictures/picture_composer.h"
#include "script/pictures/script_image.h"

namespace nesu {
namespace {

using bench::FrameKind;

constexpr int kRuns = 3;

// What a run gives back: per frame its kind, its work in seconds and
// whether its GRP code is one of the two-layer changes measured; then the
// platform's time.
enum GrpTag : int { kNoGrp = 0, kTwoLayers = 1, kFirstPicture = 2 };

GrpTag TagOf(const std::string& code) {
    if (code == "BGA1000" || code == "BGC0100") return kTwoLayers;
    if (code == "EVG100000") return kFirstPicture;
    return kNoGrp;
}

std::vector<double> PlayOnce(const std::vector<std::u16string>& args) {
    bench::RunFolder folder("frames");
    bench::ProgramRun run(folder);
    bench::Player player(run);
    const int code = run.Run(args);
    std::vector<double> out;
    if (code != 0) return out;
    out.push_back(run.platform_seconds);
    out.push_back(player.pagesRead);
    for (const bench::FrameRecord& f : player.frames) {
        out.push_back(static_cast<double>(f.kind));
        out.push_back(TagOf(f.grp));
        out.push_back(f.work);
    }
    return out;
}

// The anchor of the GRP change frames: each two-layer change's pictures
// decoded, then composed, in a process that has decoded a picture before
// (as the game has by then). Gives the decoding's and the composing's
// seconds, summed over the changes.
std::vector<double> DecodeOnce() {
    if (!bench::OpenDemoArchives()) return {};
    SurfaceRef(LoadScriptImage(ScriptArchive, u"brand", 0, 0));
    SurfaceRef target(static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32)));
    if (!target || !target->Create(800, 600)) return {};
    double decode = 0, compose = 0;
    for (const std::u16string code : {u"BGA1000", u"BGC0100"}) {
        const auto t0 = bench::SteadyClock::now();
        for (const std::u16string& name : GrpLayerNames(code)) SurfaceRef(LoadScriptImage(ScriptArchive, name, 0, 0));
        const auto t1 = bench::SteadyClock::now();
        ComposeGrpLayers(target.get(), code, u"GRP");
        const auto t2 = bench::SteadyClock::now();
        decode += bench::Seconds(t0, t1);
        compose += bench::Seconds(t1, t2);
    }
    return {decode, compose};
}

void BM_Frames(benchmark::State& state, std::vector<std::u16string> args) {
    std::vector<double> idle, printing, change, fade, first_change, first_fade;
    double platform_s = 0;
    int runs = 0;
    for (auto _ : state) {
        std::vector<double> v;
        std::string error;
        if (!bench::InChild([&] { return PlayOnce(args); }, &v, &error) || v.size() < 2) {
            state.SkipWithError(error.empty() ? "the program did not end with 0" : error.c_str());
            return;
        }
        ++runs;
        platform_s += v[0];
        for (size_t i = 2; i + 2 < v.size(); i += 3) {
            const auto kind = static_cast<FrameKind>(static_cast<int>(v[i]));
            const int tag = static_cast<int>(v[i + 1]);
            const double share = v[i + 2] / bench::kFrameSeconds;
            switch (kind) {
                case FrameKind::kIdlePage: idle.push_back(share); break;
                case FrameKind::kPrinting: printing.push_back(share); break;
                case FrameKind::kGrpChange:
                    if (tag == kTwoLayers) change.push_back(share);
                    if (tag == kFirstPicture) first_change.push_back(share);
                    break;
                case FrameKind::kGrpFade:
                    if (tag == kTwoLayers) fade.push_back(share);
                    if (tag == kFirstPicture) first_fade.push_back(share);
                    break;
                case FrameKind::kOther: break;
            }
        }
    }
    double decode = 0, compose = 0;
    for (int r = 0; r < runs; ++r) {
        std::vector<double> v;
        std::string error;
        if (!bench::InChild(DecodeOnce, &v, &error) || v.size() != 2) {
            state.SkipWithError(error.empty() ? "the anchor could not open the demo data" : error.c_str());
            return;
        }
        decode += v[0];
        compose += v[1];
    }
    if (idle.empty() || printing.empty() || change.empty() || fade.empty()) {
        state.SkipWithError("the run passed no frame of some kind");
        return;
    }
    auto put = [&](const char* name, const std::vector<double>& v) {
        const bench::Spread s = bench::SpreadOf(v);
        state.counters[name] = s.mean;
        state.counters[std::string(name) + "_max"] = s.max;
        state.counters[std::string(name) + "_n"] = static_cast<double>(s.count);
    };
    put("idle_page", idle);
    put("printing", printing);
    put("grp_change", change);
    put("grp_fade", fade);
    put("first_grp", first_change);
    put("first_grp_fade", first_fade);
    // Per change: two changes in each run.
    state.counters["grp_decode"] = decode / (2 * runs) / bench::kFrameSeconds;
    state.counters["grp_compose"] = compose / (2 * runs) / bench::kFrameSeconds;
    state.counters["platform_ms"] = 1000 * platform_s / runs;
}

BENCHMARK_CAPTURE(BM_Frames, silent, std::vector<std::u16string>{u"-s"})
    ->Name("game/frames")
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, sound, std::vector<std::u16string>{})
    ->Name("game/frames_sound")
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesu

BENCHMARK_MAIN();
