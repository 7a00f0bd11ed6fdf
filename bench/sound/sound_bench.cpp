// Sound benchmarks, each against its anchor in the same run.
//   sound/OggDecode        our controller's Decode vs plain ov_read of the
//                          same file; time_ratio = ours / anchor (goal <= 1.05)
//   sound/PlayOggVoice, sound/PlayOggMusic
//                          main-thread time of one PlayOgg of a voice and
//                          of music, with the service thread of the gtk
//                          backend: p99_ms and max_ms of the calls (goal:
//                          p99 under 1 ms), cpu_p99_ms = the processor time
//                          of the main thread in them (what remains when
//                          other processes keep the cores busy),
//                          frame_fraction = the mean of a 1/60 s frame;
//                          start_ms = the mean time until the buffer plays
//                          (its first blocks decoded on the service thread)
//   sound/ServicePassHold  service passes with all four channels refilling
//                          in the same passes: hold_p99_ms and hold_max_ms =
//                          how long the passes hold the sound lock at a
//                          time (goal: p99 under 0.5 ms); max_pass_ms = the
//                          longest pass, its decoding outside the lock
//                          included
//   sound/MixFourChannels  the mixer's cost per second of four-channel
//                          output; core_fraction = of one core (goal < 0.01)
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "platform/headless/headless_platform.h"
#include "sound/mixer.h"
#include "sound/sound_internal.h"
#include "sound/sound_manager.h"
#include "sound/stream/ogg_stream_control.h"
#include "sound/stream/stream_reader.h"
#include "tests/support/ogg_sine.h"
#include "tools/safpack/saf_writer.h"

namespace nesu {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameSeconds = 1.0 / 60;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Music (20 s, 44100 Hz stereo) and a voice (5 s, 44100 Hz mono) as files
// and as members of one archive.
struct Fixture {
    std::filesystem::path folder;
    std::string music_path;
    ComPtr<IArchive> archive;

    Fixture() {
        folder = std::filesystem::temp_directory_path() / ("nesu_bench_sound_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // Tones with noise: about as costly to decode as real music.
        std::vector<uint8_t> music = test::EncodeOggSine(44100, 2, 44100 * 20, 330.0, 0.4, 0.3);
        std::vector<uint8_t> voice = test::EncodeOggSine(44100, 1, 44100 * 5, 220.0, 0.4, 0.3);
        music_path = (folder / "music.ogg").string();
        safpack::WriteFileBytes(music_path, music);
        std::string error;
        auto saf = safpack::BuildSafArchive(
            safpack::Folder(u"", {safpack::Folder(u"bgm", {safpack::File(u"music.ogg", music)}),
                                  safpack::Folder(u"voice", {safpack::File(u"v001.ogg", voice)})}),
            safpack::SafOptions{}, &error);
        safpack::WriteFileBytes((folder / "sound.saf").string(), *saf);
        archive.reset(OpenSafArchive(Utf8ToUtf16((folder / "sound.saf").string())));
    }
    ~Fixture() {
        archive.reset();
        std::filesystem::remove_all(folder);
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_OggDecode(benchmark::State& state) {
    Fixture& f = F();
    g_StreamSize = 4;
    const uint32_t block = 88200;  // half a second, as the refills ask
    std::vector<char> area(block);
    double anchor_s = 0, ours_s = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            OggVorbis_File vf;
            if (ov_fopen(f.music_path.c_str(), &vf) != 0) {
                state.SkipWithError("ov_fopen");
                return;
            }
            int bitstream = 0;
            for (;;) {
                uint32_t at = 0;
                long n = 1;
                while (at < block && (n = ov_read(&vf, area.data() + at, int(block - at), 0, 2, 1, &bitstream)) > 0)
                    at += uint32_t(n);
                benchmark::DoNotOptimize(area.data());
                if (n <= 0) break;
            }
            ov_clear(&vf);
        }
        auto t1 = Clock::now();
        {
            ComPtr<IStreamControl> c(CreateOggStreamControl(CreateStreamFileReader()));
            c->Open(Utf8ToUtf16(f.music_path));
            STREAMCHANNEL ch;
            ch.format = *c->GetFormat();
            c->SetupChannel(&ch);
            while (!(ch.flags & SCF_ENDED)) {
                c->Decode(&ch, area.data(), block);
                benchmark::DoNotOptimize(area.data());
            }
        }
        auto t2 = Clock::now();
        anchor_s += Seconds(t0, t1);
        ours_s += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    state.counters["time_ratio"] = anchor_s > 0 ? ours_s / anchor_s : 0;
    state.counters["anchor_ms"] = 1000 * anchor_s / double(state.iterations());
    state.counters["x_realtime"] = 20.0 * double(state.iterations()) / ours_s;
}
BENCHMARK(BM_OggDecode)->Name("sound/OggDecode")->UseManualTime()->Unit(benchmark::kMillisecond);

// The headless platform with an output that keeps no clock and never calls
// back, as an output of the gtk backend that has not started yet: the
// manager runs its own service thread.
class ThreadedPlatform : public platform::HeadlessPlatform {
public:
    class Output : public platform::AudioDevice {
    public:
        explicit Output(int rate) : rate_(rate) {}
        int rate() const override { return rate_; }

    private:
        int rate_;
    };
    std::unique_ptr<platform::AudioDevice> OpenAudio(int rate, platform::MixCallback) override {
        return std::make_unique<Output>(rate);
    }
};

struct ThreadedSound {
    ThreadedPlatform platform;
    platform::ScopedCurrentPlatform current{&platform};
    ThreadedSound() {
        SOUNDINITPARAM p{1, 44100, 2, 16, 2, 0, 0};
        InitSound(platform::Owner::kMainWindow, &p);
    }
    ~ThreadedSound() { ShutdownSound(); }
};

// Whether the channel's buffer has its first blocks and plays.
bool Started(int channel) {
    CriticalSectionLock lock;
    const STREAMCHANNEL* ch = GetStreamChannel(channel);
    return ch->buffer && !ch->decodePending;
}

// The processor time the calling thread has used.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())))];
}

void PlayOggBench(benchmark::State& state, const char16_t* name) {
    Fixture& f = F();
    g_StreamSize = 4;
    ThreadedSound sound;
    if (!IsSoundEnabled()) {
        state.SkipWithError("no sound");
        return;
    }
    std::vector<double> calls, cpu;
    double start_total = 0;
    for (auto _ : state) {
        const double c0 = ThreadCpuSeconds();
        auto t0 = Clock::now();
        int id = PlayOgg(f.archive.get(), name, 3, 0, 4096, 0, 0);
        auto t1 = Clock::now();
        cpu.push_back(ThreadCpuSeconds() - c0);
        if (id < 0) {
            state.SkipWithError("PlayOgg failed");
            return;
        }
        while (!Started(3)) std::this_thread::yield();
        start_total += Seconds(t0, Clock::now());
        StopStreamChannel(3);
        const double s = Seconds(t0, t1);
        calls.push_back(s);
        state.SetIterationTime(s);
    }
    const double n = double(state.iterations());
    double total = 0;
    for (double s : calls) total += s;
    state.counters["p99_ms"] = 1000 * Percentile(calls, 0.99);
    state.counters["max_ms"] = 1000 * Percentile(calls, 1.0);
    state.counters["cpu_p99_ms"] = 1000 * Percentile(cpu, 0.99);
    state.counters["frame_fraction"] = total / n / kFrameSeconds;
    state.counters["start_ms"] = 1000 * start_total / n;
}
void BM_PlayOggVoice(benchmark::State& state) { PlayOggBench(state, u"voice/v001.ogg"); }
void BM_PlayOggMusic(benchmark::State& state) { PlayOggBench(state, u"bgm/music.ogg"); }
BENCHMARK(BM_PlayOggVoice)->Name("sound/PlayOggVoice")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayOggMusic)->Name("sound/PlayOggMusic")->UseManualTime()->Unit(benchmark::kMillisecond);

// An output the benchmark itself drives: it mixes 10 ms, then runs and
// times the service pass, as the headless clock would.
class DrivenPlatform : public platform::HeadlessPlatform {
public:
    class Output : public platform::AudioDevice {
    public:
        Output(int rate, platform::MixCallback mix) : rate_(rate), mix(std::move(mix)) {}
        int rate() const override { return rate_; }
        bool RunOnClock(uint32_t, std::function<void()> t) override {
            task = std::move(t);
            return true;
        }
        int rate_;
        platform::MixCallback mix;
        std::function<void()> task;
    };
    std::unique_ptr<platform::AudioDevice> OpenAudio(int rate, platform::MixCallback mix) override {
        auto out = std::make_unique<Output>(rate, std::move(mix));
        output = out.get();
        return out;
    }
    Output* output = nullptr;
};

void BM_ServicePassHold(benchmark::State& state) {
    Fixture& f = F();
    g_StreamSize = 4;
    DrivenPlatform p;
    platform::ScopedCurrentPlatform current(&p);
    SOUNDINITPARAM param{1, 44100, 2, 16, 2, 0, 0};
    std::vector<double> holds;
    bool recording = false;
    SetSoundLockObserver([&](double s) {
        if (recording) holds.push_back(s);
    });
    InitSound(platform::Owner::kMainWindow, &param);
    // Four streams of one format started together: their blocks end in the
    // same pass, so that pass refills all four.
    for (int ch = 0; ch < 4; ++ch) PlayOgg(f.archive.get(), u"bgm/music.ogg", ch, 1, 4096, -600, 0);
    std::vector<int16_t> out(441 * 2);
    double worst_pass = 0;
    recording = true;
    for (auto _ : state) {
        double longest = 0;
        for (int step = 0; step < 500; ++step) {  // 5 s of output
            p.output->mix(out.data(), 441);
            auto t0 = Clock::now();
            p.output->task();
            longest = std::max(longest, Seconds(t0, Clock::now()));
        }
        worst_pass = std::max(worst_pass, longest);
        state.SetIterationTime(longest);
    }
    recording = false;
    for (int ch = 0; ch < 4; ++ch) StopStreamChannel(ch);
    ShutdownSound();
    SetSoundLockObserver(nullptr);
    state.counters["hold_p99_ms"] = 1000 * Percentile(holds, 0.99);
    state.counters["hold_max_ms"] = 1000 * Percentile(holds, 1.0);
    state.counters["max_pass_ms"] = 1000 * worst_pass;
    state.counters["holds"] = double(holds.size());
}
BENCHMARK(BM_ServicePassHold)->Name("sound/ServicePassHold")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MixFourChannels(benchmark::State& state) {
    auto mixer = std::make_shared<Mixer>(44100);
    std::mt19937 rng(5);
    struct Source {
        WAVEFORMATEX format;
        int32_t volume, pan;
    };
    const Source sources[] = {
        {MakePcmFormat(2, 44100, 16), -600, 0},     // music
        {MakePcmFormat(1, 22050, 16), 0, 0},        // a voice at another rate
        {MakePcmFormat(1, 44100, 16), -1000, -3000},  // effects
        {MakePcmFormat(2, 88200, 16), -1000, 2000},   // an effect at a ratio of 8192
    };
    std::vector<ComPtr<ISoundBuffer>> buffers;
    for (const Source& s : sources) {
        DSBUFFERDESC desc;
        desc.dwBufferBytes = s.format.nAvgBytesPerSec * 2;
        desc.lpwfxFormat = &s.format;
        ISoundBuffer* b = nullptr;
        mixer->CreateBuffer(desc, &b);
        void *p1, *p2;
        uint32_t n1, n2;
        b->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2);
        for (uint32_t i = 0; i < n1; ++i) static_cast<uint8_t*>(p1)[i] = uint8_t(rng());
        b->Unlock(p1, n1, p2, n2);
        b->SetVolume(s.volume);
        b->SetPan(s.pan);
        b->Play(DSBPLAY_LOOPING);
        buffers.emplace_back(b);
    }
    std::vector<int16_t> out(1024 * 2);
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int done = 0; done < 44100; done += 1024) mixer->Mix(out.data(), std::min(1024, 44100 - done));
        benchmark::DoNotOptimize(out.data());
        const double s = Seconds(t0, Clock::now());
        total += s;
        state.SetIterationTime(s);
    }
    state.counters["core_fraction"] = total / double(state.iterations());  // seconds per second of output
}
BENCHMARK(BM_MixFourChannels)->Name("sound/MixFourChannels")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesu

BENCHMARK_MAIN();
