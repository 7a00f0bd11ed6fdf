#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "tests/platform/temp_folder.h"

namespace nesu::platform {
namespace {

TEST(HeadlessAudio, TheVirtualClockPullsExactlyWhatIsDue) {
    for (int rate : {44100, 22050, 11025}) {
        HeadlessPlatform p;
        p.clock().WaitForNextFrame();  // time before the device opens does not count
        size_t pulled = 0;
        int calls = 0;
        auto device = p.OpenAudio(rate, [&](int16_t* out, size_t frames) {
            for (size_t i = 0; i < frames * 2; ++i) EXPECT_EQ(out[i], 0);  // handed over silent
            pulled += frames;
            ++calls;
        });
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->rate(), rate);
        for (int i = 0; i < 600; ++i) p.clock().WaitForNextFrame();
        // 600 frames of 16667 us: rate x 10.0002 s, rounded down, never drifting.
        EXPECT_EQ(pulled, static_cast<size_t>(uint64_t{600} * kFramePeriodMicros * rate / 1000000)) << rate;
        EXPECT_GE(calls, 600);
        device.reset();
        p.clock().WaitForNextFrame();
        EXPECT_EQ(pulled, static_cast<size_t>(uint64_t{600} * kFramePeriodMicros * rate / 1000000));
    }
    HeadlessPlatform p;
    EXPECT_EQ(p.OpenAudio(0, [](int16_t*, size_t) {}), nullptr);
}

TEST(HeadlessAudio, APeriodicTaskRunsOnTheVirtualClockBetweenPulls) {
    // 8000 Hz, a task every 10 ms: each run sees exactly the 80 x k samples
    // due before its moment, whatever the frame ticks' chunking.
    HeadlessPlatform p;
    p.clock().WaitForNextFrame();
    uint64_t mixed = 0;
    std::vector<uint64_t> seen;
    auto device = p.OpenAudio(8000, [&](int16_t*, size_t frames) { mixed += frames; });
    ASSERT_TRUE(device->RunOnClock(10000, [&] { seen.push_back(mixed); }));
    for (int i = 0; i < 6; ++i) p.clock().WaitForNextFrame();  // 100.002 ms
    std::vector<uint64_t> expected;
    for (uint64_t k = 1; k <= 10; ++k) expected.push_back(80 * k);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(mixed, 800u);

    // A task that stops itself runs once; an empty task stops it.
    int runs = 0;
    device->RunOnClock(5000, [&] {
        ++runs;
        device->RunOnClock(5000, nullptr);
    });
    for (int i = 0; i < 3; ++i) p.clock().WaitForNextFrame();
    EXPECT_EQ(runs, 1);
    device->RunOnClock(1000, [&] { ++runs; });
    device->RunOnClock(0, [&] { runs += 100; });
    for (int i = 0; i < 3; ++i) p.clock().WaitForNextFrame();
    EXPECT_EQ(runs, 1);
}

uint32_t Le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}

TEST(HeadlessAudio, TheMixedStreamGoesToAWaveFile) {
    test::TempFolder dir;
    {
        HeadlessPlatform p;
        p.SetWavOutput(dir.Path("out.wav"));
        int16_t next = 0;
        auto device = p.OpenAudio(1000, [&](int16_t* out, size_t frames) {
            for (size_t i = 0; i < frames; ++i) {
                out[2 * i] = next;
                out[2 * i + 1] = static_cast<int16_t>(-next);
                ++next;
            }
        });
        for (int i = 0; i < 6; ++i) p.clock().WaitForNextFrame();  // 100.002 ms: 100 frames
    }
    std::string wav = dir.Read("out.wav");
    ASSERT_EQ(wav.size(), 44u + 400u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(wav, 4), 36u + 400u);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32(wav, 24), 1000u);   // rate
    EXPECT_EQ(Le32(wav, 28), 4000u);   // bytes per second
    EXPECT_EQ(Le32(wav, 40), 400u);    // data bytes
    int16_t last[2];
    std::memcpy(last, wav.data() + 44 + 396, 4);
    EXPECT_EQ(last[0], 99);
    EXPECT_EQ(last[1], -99);
}

}  // namespace
}  // namespace nesu::platform
