// The mixer: gain, pan, master volume, mono and 8-bit buffers, clipping,
// playing at another rate, cursors, and cursors that go on when the output
// stops calling.
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/combase/com_ptr.h"

namespace nesu {
namespace {

// Checks the mixer by its output samples: a test fills buffers with known PCM, starts them, asks
// for a number of frames and compares the 16-bit stereo result with values worked out by hand. The
// fixture owns one mixer per test at this rate, and its helpers create a buffer, fill it, mix and
// read a cursor. Buffers made at the same rate advance one frame per output frame, which keeps the
// expected numbers simple. All playing buffers of a mixer are summed, so what is still playing
// from an earlier step counts in the next one.
constexpr int kRate = 8000;

class MixerTest : public ::testing::Test {
protected:
    std::shared_ptr<Mixer> mixer_ = std::make_shared<Mixer>(kRate);

    // A buffer holding `samples` (interleaved as the format has them).
    ComPtr<ISoundBuffer> Buffer(const WAVEFORMATEX& format, const std::vector<uint8_t>& bytes) {
        DSBUFFERDESC desc;
        desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
        desc.dwBufferBytes = static_cast<uint32_t>(bytes.size());
        desc.lpwfxFormat = &format;
        ISoundBuffer* b = nullptr;
        EXPECT_EQ(mixer_->CreateBuffer(desc, &b), DS_OK);
        ComPtr<ISoundBuffer> buffer(b);
        if (!b) return buffer;
        void *p1, *p2;
        uint32_t n1, n2;
        // A lock of the whole buffer from offset 0 does not cross the end, so the first part holds
        // all the bytes and p2 needs no copy.
        EXPECT_EQ(b->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2), DS_OK);
        std::memcpy(p1, bytes.data(), n1);
        EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
        return buffer;
    }
    // 16-bit samples as bytes.
    static std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
        std::vector<uint8_t> bytes(samples.size() * 2);
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        return bytes;
    }
    // A buffer of 100 frames, every sample `value`, playing in a loop.
    ComPtr<ISoundBuffer> Constant(int16_t value, int channels = 2) {
        // The size is in samples, not frames: 100 frames in stereo are 200 values.
        auto b = Buffer(MakePcmFormat(uint16_t(channels), kRate, 16),
                        Pcm16(std::vector<int16_t>(size_t(100 * channels), value)));
        // Looping over equal samples gives the same value at any position, so tests can mix as
        // often as they like without tracking the cursor.
        b->Play(DSBPLAY_LOOPING);
        return b;
    }
    // Returns interleaved stereo, left at even and right at odd indices. The 12345 filling makes a
    // sample that the mixer fails to write stand out, also where silence is expected.
    std::vector<int16_t> Mix(size_t frames) {
        std::vector<int16_t> out(frames * 2, 12345);
        mixer_->Mix(out.data(), frames);
        return out;
    }
    // The position is in bytes: for 16-bit mono, frame 16 is byte 32. Tests write this as frames
    // times frame size.
    static uint32_t Cursor(ISoundBuffer* b) {
        uint32_t play = 0;
        EXPECT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
        return play;
    }
};

TEST_F(MixerTest, VolumeAndPanAreAttenuationsOfEachSide) {
    struct Case {
        int32_t volume, pan;
        double left, right;  // gains
    };
    // Units are hundredths of a decibel, so a gain is 10^(value/2000): -600 gives 10^-0.3 =
    // 0.501187. A positive pan weakens the left side and a negative one the right, on top of the
    // volume: volume -600 with pan 600 leaves the left at 10^-0.6 = 0.251189.
    const Case cases[] = {
        {0, 0, 1, 1},
        {-600, 0, 0.501187, 0.501187},
        {-2000, 0, 0.1, 0.1},
        {-6000, 0, 0.001, 0.001},
        {-9999, 0, 1.0012e-5, 1.0012e-5},
        {-10000, 0, 0, 0},  // exactly silent
        {0, -10000, 1, 0},
        {0, 10000, 0, 1},
        {0, -2000, 1, 0.1},
        {0, 600, 0.501187, 1},
        {-600, 600, 0.251189, 0.501187},
    };
    for (const Case& c : cases) {
        // Each case has its own buffer, released at the end of the pass; the expected values hold
        // only if it no longer adds to the next mix.
        auto b = Constant(20000);
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        std::vector<int16_t> out = Mix(4);
        EXPECT_NEAR(out[0], 20000 * c.left, 0.5) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], 20000 * c.right, 0.5) << c.volume << " " << c.pan;
        // The tolerance of 0.5 would also accept a tiny gain, so full attenuation is checked for
        // exact zero.
        if (c.volume == -10000) {
            EXPECT_EQ(out[0], 0);
        }
    }
}

TEST_F(MixerTest, OutOfRangeVolumesAndPansAreRefused) {
    auto b = Constant(1000);
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    // A refused call must leave the old setting in place, so the sample still comes out at full
    // level.
    EXPECT_EQ(Mix(1)[0], 1000);
}

TEST_F(MixerTest, TheMasterVolumeScalesTheSumWhichIsClippedTo16Bits) {
    DSBUFFERDESC desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
    ISoundBuffer* p = nullptr;
    ASSERT_EQ(mixer_->CreateBuffer(desc, &p), DS_OK);
    ComPtr<ISoundBuffer> primary(p);
    EXPECT_EQ(primary->SetFormat(MakePcmFormat(2, kRate, 16)), DS_OK);
    EXPECT_EQ(primary->SetFormat(MakePcmFormat(2, 22050, 16)), DSERR_BADFORMAT);  // the output's rate only

    auto a = Constant(30000), b = Constant(30000);
    // 30000 + 30000 = 60000, cut to the largest 16-bit value instead of wrapping to a negative
    // one.
    EXPECT_EQ(Mix(1)[0], 32767);
    // These play on top of a and b: 60000 - 96000 = -36000, cut at the lower limit.
    auto c = Constant(-32000), d = Constant(-32000), e = Constant(-32000);
    EXPECT_EQ(Mix(1)[1], -32768);
    primary->SetVolume(-2000);  // a tenth: 60000 - 96000 = -36000 -> -3600
    // Shows the order of the steps: the master volume is applied before clipping. Clipping first
    // would give about -3277, outside the tolerance.
    EXPECT_NEAR(Mix(1)[0], -3600, 1);
    primary->SetVolume(-10000);
    EXPECT_EQ(Mix(1)[0], 0);
}

TEST_F(MixerTest, MonoPlaysOnBothSidesAndEightBitIsUnsigned) {
    {
        auto mono = Buffer(MakePcmFormat(1, kRate, 16), Pcm16({1000, -2000, 3000, -4000}));
        mono->Play(0);
        std::vector<int16_t> out = Mix(4);
        EXPECT_EQ(out, (std::vector<int16_t>{1000, 1000, -2000, -2000, 3000, 3000, -4000, -4000}));
    }
    {
        // An 8-bit sample v becomes (v - 128) * 256: 0x80 is 0, 0xC0 is 64 * 256 = 16384, 0x00 is
        // -32768 and 0xFF is 127 * 256 = 32512.
        auto eight = Buffer(MakePcmFormat(2, kRate, 8), {0x80, 0xC0, 0x00, 0xFF});
        eight->Play(0);
        std::vector<int16_t> out = Mix(2);
        EXPECT_EQ(out, (std::vector<int16_t>{0, 16384, -32768, 32512}));
    }
    {
        auto eight_mono = Buffer(MakePcmFormat(1, kRate, 8), {0x40, 0xA0, 0x80, 0x80});
        eight_mono->Play(0);
        EXPECT_EQ(Mix(2), (std::vector<int16_t>{-16384, -16384, 8192, 8192}));
    }
}

TEST_F(MixerTest, ABufferAtAnotherRateIsResampled) {
    // Frame i holds 100 * i, so an output value tells which source position it was read from,
    // fractions included: 650 means frame 6.5.
    std::vector<int16_t> ramp(64);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i * 100);
    {
        // Twice the output's rate (a ratio of 8192): every second frame, and
        // the cursor moves two frames per output frame.
        auto fast = Buffer(MakePcmFormat(1, 2 * kRate, 16), Pcm16(ramp));
        fast->Play(DSBPLAY_LOOPING);
        std::vector<int16_t> out = Mix(8);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(out[2 * i], 200 * i) << i;
        EXPECT_EQ(Cursor(fast.get()), 16u * 2);
        fast->Stop();
    }
    {
        // Half the rate: linear steps between the frames.
        auto slow = Buffer(MakePcmFormat(1, kRate / 2, 16), Pcm16(ramp));
        slow->Play(DSBPLAY_LOOPING);
        std::vector<int16_t> out = Mix(8);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(out[2 * i], 50 * i) << i;
        EXPECT_EQ(Cursor(slow.get()), 4u * 2);
        // SetFrequency changes it; 0 goes back to the format's rate.
        EXPECT_EQ(slow->SetFrequency(2 * kRate), DS_OK);
        // The slow part stopped at frame 4, whose value is 400. One output frame at the new rate
        // then moves the cursor on by two, to frame 6.
        EXPECT_EQ(Mix(1)[0], 400);
        EXPECT_EQ(Cursor(slow.get()), 6u * 2);
        EXPECT_EQ(slow->SetFrequency(0), DS_OK);
        // Back at half rate the two output frames are read at 6 and 6.5, and index 2 is the left
        // side of the second one.
        EXPECT_EQ(Mix(2)[2], 650);
    }
}

TEST_F(MixerTest, CursorsWrapInALoopAndStopAtTheEndOtherwise) {
    auto loop = Buffer(MakePcmFormat(1, kRate, 16), Pcm16({1, 2, 3, 4, 5}));
    auto once = Buffer(MakePcmFormat(1, kRate, 16), Pcm16({10, 20, 30}));
    loop->Play(DSBPLAY_LOOPING);
    once->Play(0);
    // The first three frames are sums, 1 + 10 and so on. Then the short buffer is over and adds
    // nothing, while the loop plays 4 and 5 and starts again with 1 and 2.
    std::vector<int16_t> out = Mix(7);
    std::vector<int16_t> left;
    for (int i = 0; i < 7; ++i) left.push_back(out[2 * i]);
    EXPECT_EQ(left, (std::vector<int16_t>{11, 22, 33, 4, 5, 1, 2}));
    EXPECT_EQ(Cursor(loop.get()), 2u * 2);
    uint32_t status = 0;
    once->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    loop->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // Byte 8 is the last of the five 2-byte frames. Byte 10 is the buffer's size and so already
    // out of range.
    EXPECT_EQ(loop->SetCurrentPosition(8), DS_OK);
    EXPECT_EQ(Mix(1)[0], 5);
    EXPECT_EQ(loop->SetCurrentPosition(10), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, ALockAcrossTheWrapGivesTwoPartsThatUnlockIntoTheRing) {
    auto b = Buffer(MakePcmFormat(1, kRate, 16), Pcm16({0, 0, 0, 0, 0, 0}));
    void *p1, *p2;
    uint32_t n1, n2;
    // The ring has 12 bytes: from byte 8 there are 4 left, and the other 2 come from the start.
    // Samples 4 and 5 therefore become 7 and 8, and sample 0 becomes 9.
    ASSERT_EQ(b->Lock(8, 6, &p1, &n1, &p2, &n2), DS_OK);
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 2u);
    const int16_t first[2] = {7, 8}, second = 9;
    std::memcpy(p1, first, 4);
    std::memcpy(p2, &second, 2);
    // This uses the same four variables, so the Unlock below passes on whatever the refused Lock
    // left in them.
    EXPECT_EQ(b->Lock(0, 2, &p1, &n1, &p2, &n2), DSERR_INVALIDCALL) << "locked once at a time";
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    b->Play(DSBPLAY_LOOPING);
    std::vector<int16_t> out = Mix(6);
    std::vector<int16_t> left;
    for (int i = 0; i < 6; ++i) left.push_back(out[2 * i]);
    EXPECT_EQ(left, (std::vector<int16_t>{9, 0, 0, 0, 7, 8}));
    // One byte more than the ring holds; the next check starts a lock right at the end, where the
    // last valid offset would be 11.
    EXPECT_EQ(b->Lock(0, 13, &p1, &n1, &p2, &n2), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(12, 2, &p1, &n1, &p2, &n2), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, FormatsAndSizesThatCannotPlayAreRefused) {
    struct Case {
        WAVEFORMATEX format;
        uint32_t bytes;
        HRESULT result;
    };
    WAVEFORMATEX six = MakePcmFormat(6, 44100, 16);
    WAVEFORMATEX bits24 = MakePcmFormat(2, 44100, 24);
    WAVEFORMATEX slow = MakePcmFormat(2, 50, 16);
    WAVEFORMATEX fast = MakePcmFormat(2, 400000, 16);
    // Valid PCM except for the changed tag, so only the tag can be the reason for the refusal.
    WAVEFORMATEX adpcm = MakePcmFormat(2, 44100, 16);
    adpcm.wFormatTag = 2;
    WAVEFORMATEX badAlign = MakePcmFormat(2, 44100, 16);
    // Two channels of 16 bits need 4 bytes per frame.
    badAlign.nBlockAlign = 3;
    const Case cases[] = {
        {six, 4096, DSERR_BADFORMAT},
        {bits24, 4096, DSERR_BADFORMAT},
        {slow, 4096, DSERR_BADFORMAT},
        {fast, 4096, DSERR_BADFORMAT},
        {adpcm, 4096, DSERR_BADFORMAT},
        {badAlign, 4096, DSERR_BADFORMAT},
        {MakePcmFormat(2, 44100, 16), 0, DSERR_INVALIDPARAM},
        {MakePcmFormat(2, 44100, 16), DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        DSBUFFERDESC desc;
        desc.dwBufferBytes = c.bytes;
        desc.lpwfxFormat = &c.format;
        // Starts as a non-null value so that the check for nullptr proves CreateBuffer cleared it
        // on failure.
        ISoundBuffer* b = reinterpret_cast<ISoundBuffer*>(1);
        EXPECT_EQ(mixer_->CreateBuffer(desc, &b), c.result) << c.format.nChannels << " " << c.format.nSamplesPerSec;
        EXPECT_EQ(b, nullptr);
    }
}

TEST_F(MixerTest, CursorsGoOnByTheWallClockWhenTheOutputStalls) {
    uint64_t now = 1000000;
    // The lambda refers to the local now, so each step below moves the mixer's clock just by
    // adding microseconds.
    mixer_->SetStallClock([&] { return now; });
    auto b = Buffer(MakePcmFormat(1, kRate, 16), Pcm16(std::vector<int16_t>(kRate, 0)));  // one second
    b->Play(DSBPLAY_LOOPING);
    Mix(800);
    EXPECT_EQ(Cursor(b.get()), 1600u);
    now += Mixer::kStallMicros - 1;  // a late callback is no stall
    EXPECT_EQ(Cursor(b.get()), 1600u);
    // The first query that notices the stall does not jump ahead by the time already lost; it only
    // sets the point from which the clock counts.
    now += 250001;  // 0.75 s without a call: stalled from here on
    EXPECT_EQ(Cursor(b.get()), 1600u);
    // 0.1 s at 8000 frames a second is 800 frames, on top of the 800 that were mixed.
    now += 100000;  // 800 frames on
    EXPECT_EQ(Cursor(b.get()), (800u + 800u) * 2);
    now += 10000;
    EXPECT_EQ(Cursor(b.get()), (1600u + 80u) * 2);
    Mix(100);  // the output is back: it goes on from there
    EXPECT_EQ(Cursor(b.get()), (1680u + 100u) * 2);
    // The hour itself is not added: again the first query after the gap only starts the counting.
    now += 3600u * 1000000ull;  // an hour later it stalls again
    EXPECT_EQ(Cursor(b.get()), 1780u * 2);
    now += 250000;
    EXPECT_EQ(Cursor(b.get()), (1780u + 2000u) * 2);
    // One second is all 8000 frames of the buffer, so the cursor wraps round to the same place.
    now += 1000000;  // a whole loop of the buffer
    EXPECT_EQ(Cursor(b.get()), (1780u + 2000u) * 2);
    b->Stop();
    now += 250000;  // a stopped buffer stays
    EXPECT_EQ(Cursor(b.get()), (1780u + 2000u) * 2);
}

TEST(MixerDevice, NeedsAnOutput) {
    ISoundDevice* d = reinterpret_cast<ISoundDevice*>(1);
    EXPECT_EQ(CreateMixerDevice(nullptr, 44100, &d), DSERR_NODRIVER);
    EXPECT_EQ(d, nullptr);
}

TEST(GainFromAttenuation, IsTenToTheAttenuationOver2000) {
    EXPECT_EQ(GainFromAttenuation(0), 1.0f);
    EXPECT_EQ(GainFromAttenuation(-10000), 0.0f);
    // The formula alone would give 10^-5 at -10000, but from there down the gain is exactly zero.
    EXPECT_EQ(GainFromAttenuation(-20000), 0.0f);
    EXPECT_NEAR(GainFromAttenuation(-1000), 0.316228, 1e-6);
    EXPECT_NEAR(GainFromAttenuation(-4000), 0.01, 1e-7);
}

}  // namespace
}  // namespace nesu
