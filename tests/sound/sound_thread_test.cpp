// The sound manager with its own service thread and an output that mixes
// on a thread of its own, as in the gtk backend: streams started, stopped
// and queried from the main thread meanwhile (run under ThreadSanitizer by
// ./test --tsan), and an output that stops calling back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "sound/wave_slots.h"
#include "tests/sound/sound_fixture.h"

namespace nesu::test {
namespace {

using Clock = std::chrono::steady_clock;

// Mixes 2 ms of sound every 2 ms on its own thread, unless paused.
class ThreadedOutput : public platform::AudioDevice {
public:
    // The thread starts inside the initializer list and reads the other members at once. Members
    // are built in the order of their declaration, so thread_ has to stay the last one.
    ThreadedOutput(int rate, platform::MixCallback callback, bool paused_from_start)
        : paused(paused_from_start), rate_(rate), callback_(std::move(callback)), thread_([this] { Run(); }) {}
    // The join waits for a callback in progress, so none can run once the destructor has returned.
    ~ThreadedOutput() override {
        stop_ = true;
        thread_.join();
    }
    int rate() const override { return rate_; }

    std::atomic<bool> paused;
    // Counts frames, not samples. It is atomic because the test reads it while the output's thread
    // adds to it.
    std::atomic<uint64_t> mixed{0};

private:
    void Run() {
        // At 22050 Hz the integer division gives 44 frames, just under 2 ms, and so 88 samples for
        // the two sides.
        std::vector<int16_t> buffer(size_t(rate_ / 500) * 2);
        while (!stop_) {
            if (!paused) {
                callback_(buffer.data(), buffer.size() / 2);
                mixed += buffer.size() / 2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    int rate_;
    platform::MixCallback callback_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class ThreadedPlatform : public BoxWatchPlatform {
public:
    std::unique_ptr<platform::AudioDevice> OpenAudio(int rate, platform::MixCallback callback) override {
        // startPaused is read here, once, so a test has to set it before Start().
        auto out = std::make_unique<ThreadedOutput>(rate, std::move(callback), startPaused);
        output = out.get();
        return out;
    }
    bool startPaused = false;
    // Borrowed: the caller of OpenAudio owns the device, so this must not be used once the sound
    // manager has let go of it.
    ThreadedOutput* output = nullptr;
};

class SoundThreadTest : public ::testing::Test {
protected:
    // The platform outlives the shutdown in TearDown.
    ThreadedPlatform p_;
    platform::ScopedCurrentPlatform current_{&p_};

    void SetUp() override { g_StreamSize = 1; }
    void TearDown() override {
        ShutdownSound();
        ResetSoundManager();
    }
    static int32_t Start() {
        SOUNDINITPARAM p{1, 22050, 2, 16, 2, 1, 0};
        return InitSound(platform::Owner::kMainWindow, &p);
    }
    // Waits (at most 10 s) until the stream has ended by itself.
    static bool EndsWithin10s(int id) {
        auto end = Clock::now() + std::chrono::seconds(10);
        while (IsStreamPlaying(id) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Asks once more, so a stream that ends right at the deadline still counts as ended.
        return !IsStreamPlaying(id);
    }
};

TEST_F(SoundThreadTest, StartsAndStopsWhileThePassAndTheMixerRun) {
    // The sounds last from about 36 ms (400 frames at 11025 Hz) to 227 ms, short enough for some
    // to end by themselves amid the calls below.
    OggFiles files({{"a", 8000, 1, 1500}, {"b", 22050, 2, 5000}, {"c", 44100, 1, 3000}, {"d", 11025, 2, 400}});
    ThreadedPlatform& p = p_;
    ASSERT_EQ(Start(), 0);
    ASSERT_TRUE(IsSoundEnabled());

    static const char kWave[] =
        "RIFF\x26\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\x02\0\0\0\x11\x22";
    const char* const names[] = {"a", "b", "c", "d"};
    const int ratios[] = {4096, 8192, 2048, 4096};
    // The seed is fixed, but whether a start finds its channel free depends on the other threads,
    // so runs can still differ.
    std::mt19937 rng(20090401);
    std::vector<int> ids;
    int started = 0;
    for (int i = 0; i < 600; ++i) {
        // Ids are not removed when their streams end, so the calls below also get stale ones, and
        // -1 before the first start.
        const int any_id = ids.empty() ? -1 : ids[rng() % ids.size()];
        switch (rng() % 9) {
            case 0:
            case 1:
            case 2: {
                const std::string name = names[rng() % 4];
                // Gives -1 to 3, where -1 leaves the choice of a free channel to PlayOgg.
                const int channel = int(rng() % 5) - 1;
                const int loop = int(rng() % 3 == 0);
                int id = rng() % 2 ? PlayOgg(files.archive.get(), OggFiles::Member(name), channel, loop,
                                             ratios[rng() % 4], -int(rng() % 2000), int(rng() % 2001) - 1000)
                                   : PlayOgg(nullptr, files.Path(name), channel, loop, 4096, 0, 0);
                if (id >= 0) {
                    ids.push_back(id);
                    ++started;
                }
                break;
            }
            case 3: StopStream(any_id); break;
            case 4: StopStreamChannel(int(rng() % 4)); break;
            case 5: EXPECT_EQ(IsStreamPlaying(any_id), GetStreamState(any_id)); break;
            case 6: SetStreamVolume(any_id, -int(rng() % 3000)); break;
            case 7:
                SetMasterVolume(-int(rng() % 1000));
                (void)GetStreamId(int(rng() % 4));
                break;
            // Loads over slots 0 and 1 again and again, so a slot's old contents are replaced
            // while the other threads run.
            case 8: LoadWave(int(rng() % 2), kWave, sizeof kWave - 1); break;
        }
        // A pause at each eighth step, 75 in all, gives the other threads time to work between
        // bursts of calls.
        if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Three of the nine cases start a stream, about 200 of the 600 steps; the low bound leaves
    // room for starts refused on busy channels.
    EXPECT_GT(started, 50);
    // Looping streams would hold their channels for good, and the start below needs a free one.
    for (int ch = 0; ch < 4; ++ch) StopStreamChannel(ch);

    // The thread still serves: a short stream ends by itself.
    int last = PlayOgg(files.archive.get(), u"a.ogg", -1, 0, 4096, 0, 0);
    ASSERT_GE(last, 0);
    EXPECT_TRUE(EndsWithin10s(last));
    // Read before ShutdownSound, as the output may not outlive it.
    EXPECT_GT(p.output->mixed.load(), 0u);
    ShutdownSound();
    EXPECT_FALSE(IsSoundEnabled());
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(GetStreamId(ch), -1);
    EXPECT_TRUE(p.boxes.empty());
}

TEST_F(SoundThreadTest, AVoiceStillEndsWhenTheOutputStopsCallingBack) {
    OggFiles files({{"voice", 22050, 1, 4410}});  // 0.2 s
    ThreadedPlatform& p = p_;
    p.startPaused = true;  // the device is gone: the callback never runs
    ASSERT_EQ(Start(), 0);
    int id = PlayOgg(files.archive.get(), u"voice.ogg", 3, 0, 4096, 0, 0);
    ASSERT_GE(id, 0);
    // With no callback the output gives no progress at all, so the voice's end has to come from
    // elsewhere. The 10 s limit is ample for 4410 / 22050 = 0.2 s of sound.
    EXPECT_TRUE(EndsWithin10s(id));
    // Proves that the output really stayed silent, so the voice did not end through ordinary
    // mixing.
    EXPECT_EQ(p.output->mixed.load(), 0u);
}

}  // namespace
}  // namespace nesu::test
