// The game session's own costs.
//
// session/message_frame: one MESSAGE of 40 characters at the fastest speed
// that still prints frame by frame (level 1, 5 ms a character: one character
// a frame), on the session's scene with the installed fonts, glyphs cached.
// Each frame is split where it happens: the game layer's own time (the
// command's code, the print and the glyph drawing between two frames)
// against RunFrame's time on the same scene (the act lists, the update and
// the draw of what changed). Counter own_per_frame: goal at most 1.2.
// idle_frame_us is a whole frame of the same scene with nothing changing.
//
// session/start: what a session does before its title: "iv.txt" and the
// scenario read from the script archive, both compiled, and the scene graph
// built and tinted; against compiling the same scenario alone. Counter
// start_per_compile, measured for comparison only (no longer a goal: what
// the start adds to the compile is the fixed cost of the four 800 x 600
// surfaces the session builds). The scenario sizes run from a short game's
// to a long one's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "bench/frame/frame_rig.h"
#include "bench/textscript/scenario_text.h"
#include "lib/act.h"
#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "script/frame/frame_loop.h"
#include "script/panels/message_window.h"
#include "script/flow/game_session.h"
#include "script/play/scene_graph.h"
#include "script/play/script_state_app.h"
#include "script/services/speeds_volumes.h"
#include "script/state/game_state.h"
#include "script/textscript/variables.h"

namespace nesu {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Where each frame's time goes: `own` from the end of one frame (or the
// start of the command) to the start of the next frame's act lists, which
// come after its message pump and input poll, so those count as the game
// layer's (a few tenths of a microsecond); `frame` from there to the
// frame's end.
struct FrameSplit {
    bool on = false;
    Clock::time_point mark;
    double own = 0;
    double frame = 0;
    int64_t frames = 0;

    void Own() {
        const auto now = Clock::now();
        own += Seconds(mark, now);
        mark = now;
    }
    void Frame() {
        const auto now = Clock::now();
        frame += Seconds(mark, now);
        mark = now;
        ++frames;
    }
};
FrameSplit split;

int NoteFrameStart(ACT*, int msg, intptr_t, intptr_t) {
    if (msg == ACTMSG_RUN && split.on) split.Own();
    return 0;
}

// The engine as far as a session needs it (the window, input, acts and
// screen of the frame rig; act list 0 notes the frame starts), the system
// image sheet and the settings' defaults.
class Engine {
public:
    Engine() {
        platform.atFrameEnd = [] {
            if (split.on) split.Frame();
        };
        AttachACT(0, MakeACT(NoteFrameStart, 0));
        SkipFrame = 1;
        SystemImage = static_cast<DxDraw::DxSurface32*>(DxDraw::CreateSurface(32));
        SystemImage->Create(800, 480);
        SystemImage->Fill(nullptr, 0x404040, 255);
        ConfigData = DefaultConfigData();
        PumpMessages();
        RunFrame();
    }
    ~Engine() {
        SystemImage->Release();
        SystemImage = nullptr;
    }
    bench::UnpacedPlatform platform{true};  // timed waits end as frames pass

private:
    platform::ScopedCurrentPlatform current_{&platform};
    bench::FrameRig rig_;
};

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void BM_MessageFrame(benchmark::State& state) {
    Engine engine;
    SetMessageSpeedLevel(1);
    SceneGraph scene;
    ApplyMessageWindowColor(&ConfigData);
    ScriptStateGroup_App group;
    const std::string text =
        Utf16ToCp932(u"窓の外では、朝の光が静かに街を照らしていた。彼女はそう言って、ほんの少し笑った。") + "\n";
    group.Compile(Bytes(text), text.size(), u"bench.txt");
    TextScript::ClearScriptVariables();
    TextScript::ScriptStateNode* message = group.GetFirst();
    if (message->ArgView(0).size() != 40) state.SkipWithError("the message is not 40 characters");
    message->Execute();  // opens the window and caches the glyphs

    split = FrameSplit{};
    for (auto _ : state) {
        split.mark = Clock::now();
        split.on = true;
        message->Execute();
        split.Own();
        split.on = false;
    }
    const double frames = static_cast<double>(split.frames);
    // For comparison: a frame of the same scene with nothing changing.
    constexpr int kIdleFrames = 2000;
    const auto idle0 = Clock::now();
    for (int i = 0; i < kIdleFrames; ++i) WaitFrame();
    const double idle = Seconds(idle0, Clock::now()) / kIdleFrames;
    state.counters["idle_frame_us"] = 1e6 * idle;
    state.counters["frames_per_message"] = frames / static_cast<double>(state.iterations());
    state.counters["own_us"] = 1e6 * split.own / frames;
    state.counters["runframe_us"] = 1e6 * split.frame / frames;
    // Goal: at most 1.2.
    state.counters["own_per_frame"] = split.own / split.frame;
}
BENCHMARK(BM_MessageFrame)->Name("session/message_frame")->Unit(benchmark::kMicrosecond);

// "iv.txt": twenty jump lines and a few judge blocks.
std::string MakeIvTables() {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "L" + std::to_string(i) + "\r\n";
    for (int block = 1; block <= 6; ++block)
        s += "#" + std::to_string(block) + "\r\nL" + std::to_string(block) + "\r\nA010 >= 1\r\nTURN == " +
             std::to_string(block) + "\r\n";
    return s;
}

void BM_SessionStart(benchmark::State& state) {
    Engine engine;
    const std::string scenario = bench::MakeScenario(static_cast<size_t>(state.range(0)) << 10);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("nesu_session_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "_start.txt", std::ios::binary) << scenario;
    std::ofstream(folder / "iv.txt", std::ios::binary) << MakeIvTables();
    ComPtr<IArchive> archive(OpenDirArchive(Utf8ToUtf16(folder.string())));
    ScriptArchive = archive.get();
    { SceneGraph warm; }  // the font's face is opened once

    double start_s = 0, compile_s = 0, scene_s = 0;
    for (auto _ : state) {
        // The compile alone (the group's destruction is not timed).
        {
            ScriptStateGroup_App group;
            const auto t0 = Clock::now();
            group.Compile(Bytes(scenario), scenario.size(), u"_start.txt");
            compile_s += Seconds(t0, Clock::now());
            TextScript::ClearScriptVariables();
        }
        // The session's start.
        {
            const auto t0 = Clock::now();
            ScriptStateGroup_App group;
            {
                const ScriptText iv = LoadScriptFile(u"iv.txt");
                group.LoadIVTables(iv.data(), iv.size(), u"iv.txt");
            }
            const ScriptText start = LoadScriptFile(u"_start.txt");
            group.Compile(start.data(), start.size(), u"_start.txt");
            TextScript::ClearScriptVariables();
            const auto t1 = Clock::now();
            SceneGraph scene;
            ApplyMessageWindowColor(&ConfigData);
            const auto t2 = Clock::now();
            start_s += Seconds(t0, t2);
            scene_s += Seconds(t1, t2);
            state.SetIterationTime(Seconds(t0, t2));
            scene.TearDown();
        }
    }
    ScriptArchive = nullptr;
    std::filesystem::remove_all(folder);
    state.counters["compile_ms"] = 1e3 * compile_s / static_cast<double>(state.iterations());
    state.counters["start_ms"] = 1e3 * start_s / static_cast<double>(state.iterations());
    state.counters["scene_ms"] = 1e3 * scene_s / static_cast<double>(state.iterations());
    // Goal: at most 1.5.
    state.counters["start_per_compile"] = start_s / compile_s;
}
BENCHMARK(BM_SessionStart)
    ->Name("session/start")
    ->ArgName("KiB")
    ->Arg(32)
    ->Arg(128)
    ->Arg(512)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesu

BENCHMARK_MAIN();
