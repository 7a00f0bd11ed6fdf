// Compiling a large scenario against the CP932 -> UTF-16 conversion of the
// same bytes (the least work any compiler of this text does), and the label
// search of a long script against one frame of 1/60 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/textscript/scenario_text.h"
#include "lib/text.h"
#include "script/textscript/script_state.h"
#include "script/textscript/variables.h"

namespace nesu::TextScript {
namespace {

using Clock = std::chrono::steady_clock;

const std::string& Scenario() {
    static const std::string s = bench::MakeScenario(5 << 20);
    return s;
}

void BM_CompileScenario(benchmark::State& state) {
    const std::string& text = Scenario();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    double compile_s = 0, convert_s = 0;
    int nodes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::u16string wide = Cp932ToUtf16(text);
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(wide.data());
        ScriptStateGroup g;
        auto t2 = Clock::now();
        g.Compile(bytes, text.size(), u"bench.txt");
        auto t3 = Clock::now();
        nodes = g.count;
        ClearScriptVariables();
        const double c = std::chrono::duration<double>(t3 - t2).count();
        compile_s += c;
        convert_s += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(c);
    }
    const double mb = static_cast<double>(text.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["nodes"] = nodes;
    state.counters["compile_MBps"] = mb / compile_s;
    state.counters["convert_MBps"] = mb / convert_s;
    // Goal: at most 4.
    state.counters["compile_per_convert"] = compile_s / convert_s;
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_CompileScenario)->Name("textscript/compile_5MB")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A script of 100,000 nodes with a label every 50 nodes; the search is for
// the last label.
void BM_FindLastLabel(benchmark::State& state) {
    std::string text;
    int labels = 0;
    int nodes = 0;
    while (nodes < 100000 - 3) {
        if (nodes % 50 == 0) {
            text += "\n.LAB L" + std::to_string(labels++) + "\n";
            nodes += 2;
        } else {
            text += ".PST a + 1\n";
            ++nodes;
        }
    }
    ScriptStateGroup g;
    g.Compile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), u"labels.txt");
    ClearScriptVariables();
    const std::string digits = std::to_string(labels - 1);
    std::u16string last = u"l";  // labels are found without regard to case
    last.append(digits.begin(), digits.end());
    ScriptStateNode* found = g.FindLabel(last);  // the first search makes the index
    if (!found || found->GetNext()->ArgView(0) != u"L" + last.substr(1)) state.SkipWithError("wrong label");
    auto t0 = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(g.FindLabel(last));
    const double per_call = std::chrono::duration<double>(Clock::now() - t0).count() /
                            static_cast<double>(state.iterations());
    state.counters["nodes"] = g.count;
    // Goal: under 1 % of a frame of 1/60 s.
    state.counters["frame_percent"] = 100.0 * per_call * 60.0;
}
BENCHMARK(BM_FindLastLabel)->Name("textscript/find_last_label_100k")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nesu::TextScript

BENCHMARK_MAIN();
