// Starting and stopping the sound manager, and whole streams through the
// real mixer on the headless platform's virtual clock.
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include "sound/dx_music.h"
#include "sound/mixer.h"
#include "sound/sound_internal.h"
#include "sound/wave_slots.h"
#include "tests/sound/sound_fixture.h"

namespace nesu::test {
namespace {

using SoundStartTest = FakeDeviceTest;

// A first field of 0 in the record switches sound off, and that counts as success: InitSound
// returns 0 and shows no box. The calls after it must then cope with there being no device,
// PlayOgg by answering -1 and ShutdownSound by having nothing to undo.
TEST_F(SoundStartTest, DisabledSoundMakesNoDeviceAndPlaysNothing) {
    SOUNDINITPARAM off{0, 44100, 2, 16, 2, 0, 0};
    EXPECT_EQ(InitSound(platform::Owner::kMainWindow, &off), 0);
    EXPECT_FALSE(IsSoundEnabled());
    EXPECT_EQ(requestedRate_, 0) << "no device was asked for";
    EXPECT_EQ(PlayOgg(nullptr, u"/nowhere.ogg", 0, 0, 4096, 0, 0), -1);
    EXPECT_EQ(GetStreamId(0), -1);
    SetMasterVolume(-100);
    ShutdownSound();
    EXPECT_TRUE(platform_.boxes.empty());
}

TEST_F(SoundStartTest, AFailedSetUpStepShowsItsBoxAndLeavesSoundOff) {
    // The pointer to member names the result field of the fake device that a round makes fail, so
    // one loop body serves all three steps. The text is the box that failure must show, with the
    // HRESULT in hexadecimal.
    struct Case {
        HRESULT FakeSoundDevice::*step;
        const char16_t* text;
    };
    const Case cases[] = {
        {&FakeSoundDevice::cooperativeResult, u"SetCooperativeLevel(88780046)"},
        {&FakeSoundDevice::primaryResult, u"CreatePrimaryBuffer(88780046)"},
        {&FakeSoundDevice::formatResult, u"SetPrimaryFormat(88780046)"},
    };
    for (const Case& c : cases) {
        // All three results go back to DS_OK before one is spoiled. Without this the second round
        // would have two failing steps, and the box could name the wrong one.
        device_->cooperativeResult = device_->primaryResult = device_->formatResult = DS_OK;
        device_->*c.step = DSERR_PRIOLEVELNEEDED;
        // Boxes pile up in the platform, so the count of exactly one below holds just for a list
        // emptied in each round.
        platform_.boxes.clear();
        EXPECT_EQ(Init(), DSERR_PRIOLEVELNEEDED) << std::u16string(c.text).size();
        EXPECT_FALSE(IsSoundEnabled());
        ASSERT_EQ(platform_.boxes.size(), 1u);
        EXPECT_EQ(platform_.boxes[0].caption, u"DirectSound");
        EXPECT_EQ(platform_.boxes[0].text, c.text);
        EXPECT_EQ(platform_.boxes[0].owner, platform::Owner::kMainWindow);
        // A step that fails late must undo the earlier ones: when SetPrimaryFormat is refused the
        // primary buffer already exists and has to be released.
        EXPECT_EQ(device_->liveBuffers, 0);
        EXPECT_EQ(PlayOgg(nullptr, u"/nowhere.ogg", 0, 0, 4096, 0, 0), -1);
    }
}

TEST_F(SoundStartTest, TheSetUpRecordReachesTheDevice) {
    ASSERT_EQ(Init({1, 22050, 1, 8, 3, 1, 1}), 0);  // asking for the music holder changes nothing
    EXPECT_TRUE(IsSoundEnabled());
    EXPECT_EQ(requestedRate_, 22050);
    EXPECT_EQ(device_->level, 3u);
    ASSERT_NE(device_->primary, nullptr);
    EXPECT_EQ(device_->primary->flags, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME);
    const WAVEFORMATEX& f = device_->primary->format;
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.wBitsPerSample, 8);
    // One channel of 8 bits makes a block of 1 byte, and 22050 blocks a second make 22050 bytes a
    // second.
    EXPECT_EQ(f.nBlockAlign, 1);
    EXPECT_EQ(f.nAvgBytesPerSec, 22050u);
    EXPECT_TRUE(device_->primary->playing && device_->primary->looping);
    EXPECT_EQ(device_->period, 10000u) << "the pass every 10 ms of the output's clock";
    SetMasterVolume(-750);
    // DirectSound counts volume in hundredths of a decibel, so -750 is 7.5 dB down. It reaches the
    // primary buffer unchanged.
    EXPECT_EQ(device_->primary->volume, -750);
    EXPECT_TRUE(platform_.boxes.empty());
}

TEST_F(SoundStartTest, ShutdownLetsGoOfWhateverStillPlays) {
    OggFiles files({{"tone", 8000, 1, 20000}});
    ASSERT_EQ(Init(), 0);
    static const char kWave[] =
        "RIFF\x26\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\x02\0\0\0\x11\x22";
    // The literal contains zero bytes, so its length has to come from sizeof; the 1 taken off is
    // the terminating zero the compiler adds.
    LoadWave(0, kWave, sizeof kWave - 1);
    ASSERT_NE(GetWaveSlot(0).buffer, nullptr);
    // One stream loops from a plain file, the other plays once from the archive, so shutdown has
    // to let go of both kinds of source. Nothing moves the fake device's cursor here, so neither
    // can end before ShutdownSound.
    ASSERT_GE(PlayOgg(nullptr, files.Path("tone"), 0, 1, 4096, 0, 0), 0);
    ASSERT_GE(PlayOgg(files.archive.get(), OggFiles::Member("tone"), 3, 0, 4096, 0, 0), 0);
    ShutdownSound();
    EXPECT_FALSE(IsSoundEnabled());
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(GetStreamId(ch), -1);
    // The count covers the primary buffer, the two stream buffers and the wave slot's buffer
    // together; one left behind by any of them shows here.
    EXPECT_EQ(device_->liveBuffers, 0);
    EXPECT_EQ(GetWaveSlot(0).riff, nullptr);
}

// Init leaves the holder not ready, and StopAll and ReleaseAll still have to answer 1 in that
// state.
TEST(DxMusic, IsUnavailable) {
    DxMusic music;
    EXPECT_EQ(music.Init(nullptr, platform::Owner::kNone), 0);
    EXPECT_FALSE(music.ready());
    EXPECT_EQ(music.StopAll(), 1);
    EXPECT_EQ(music.ReleaseAll(), 1);
}

// The headless platform, with every mixed sample kept.
class CapturePlatform : public BoxWatchPlatform {
public:
    // The wrapper runs the real callback first, as the samples exist only after it, then appends
    // them. It captures this, so the platform has to outlive the device it returns.
    std::unique_ptr<platform::AudioDevice> OpenAudio(int rate, platform::MixCallback callback) override {
        if (refuseAudio) return nullptr;
        return HeadlessPlatform::OpenAudio(rate, [this, callback](int16_t* out, size_t frames) {
            callback(out, frames);
            mixed.insert(mixed.end(), out, out + 2 * frames);
        });
    }
    bool refuseAudio = false;
    // Left and right alternate, so frame i lies at 2 * i and 2 * i + 1, and a buffer of n frames
    // adds 2 * n samples.
    std::vector<int16_t> mixed;
};

class HeadlessSoundTest : public ::testing::Test {
protected:
    // The platform outlives the shutdown in TearDown.
    CapturePlatform p_;
    // Declared after p_, so it is built once p_ exists and is destroyed before it.
    platform::ScopedCurrentPlatform current_{&p_};

    // With a setting of 1 a block is an eighth of a second, raised to whole frames: 44100 Hz mono
    // gives 88200 / 8 = 11025 bytes, hence 11026.
    void SetUp() override { g_StreamSize = 1; }
    void TearDown() override {
        ShutdownSound();
        ResetSoundManager();
    }
    static int32_t Start() {
        SOUNDINITPARAM p{1, 44100, 2, 16, 2, 0, 0};
        return InitSound(platform::Owner::kMainWindow, &p);
    }
};

// A platform that returns no device is treated like disabled sound, with a result of 0 and no box,
// unlike a device that fails during set-up.
TEST_F(HeadlessSoundTest, WithoutAnOutputTheGameRunsSilently) {
    p_.refuseAudio = true;
    EXPECT_EQ(Start(), 0);
    EXPECT_FALSE(IsSoundEnabled());
    EXPECT_TRUE(p_.boxes.empty());
}

TEST_F(HeadlessSoundTest, AVoiceEndsAtAFixedFrameAndIsMixedExactly) {
    // Half a second of 44100 Hz mono: blocks of 11026 bytes; the fourth
    // block boundary (frame 22052) passes at 500.05 ms, the service pass at
    // 510 ms frees the channel, and frame tick 31 (516.7 ms) is the first
    // to see it.
    OggFiles files({{"voice", 44100, 1, 22050}});
    const std::vector<uint8_t>& pcm = files.pcm["voice"];
    CapturePlatform& p = p_;
    ASSERT_EQ(Start(), 0);
    // The file was added as "voice"; asking in capitals also checks that the archive lookup
    // ignores case.
    int id = PlayOgg(files.archive.get(), u"VOICE.OGG", 3, 0, 4096, 0, 0);
    ASSERT_GE(id, 0);
    int frames = 0;
    // The limit of 100 frames turns a voice that fails to end into a failed count instead of an
    // endless loop.
    while (IsStreamPlaying(id) && frames < 100) {
        p.clock().WaitForNextFrame();
        ++frames;
    }
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(GetStreamId(3), -1);
    // The extra 2 samples demand at least one frame after the voice, so the check for silence at
    // the end has something to look at.
    ASSERT_GE(p.mixed.size(), 2 * 22050u + 2);
    size_t wrong = 0;
    for (size_t i = 0; i < 22050; ++i) {
        int16_t s = int16_t(pcm[2 * i] | pcm[2 * i + 1] << 8);
        if (p.mixed[2 * i] != s || p.mixed[2 * i + 1] != s) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "at full volume the output is the stream itself, on both sides";
    EXPECT_EQ(std::count(p.mixed.begin() + 2 * 22050, p.mixed.end(), 0), long(p.mixed.size() - 2 * 22050));
}

// On the output's clock a new stream's first blocks are decoded by the
// sound side, before the next mix, not inside the frame that starts it; a
// stream stopped in that frame is never decoded and never heard.
TEST_F(HeadlessSoundTest, AStreamsFirstBlocksAreDecodedBeforeTheNextMixNotInTheStartingCall) {
    OggFiles files({{"music", 44100, 2, 44100}, {"voice", 44100, 1, 22050}});
    const std::vector<uint8_t>& pcm = files.pcm["music"];
    ASSERT_EQ(Start(), 0);
    const int music = PlayOgg(files.archive.get(), u"music.ogg", 0, 1, 4096, 0, 0);
    const int voice = PlayOgg(files.archive.get(), u"voice.ogg", 3, 0, 4096, 0, 0);
    ASSERT_GE(music, 0);
    ASSERT_GE(voice, 0);
    // Both channels are examined before the clock moves, while the first decode is still owed: the
    // buffer exists but is not yet playing.
    for (int channel : {0, 3}) {
        EXPECT_TRUE(GetStreamChannel(channel)->decodePending) << channel;
        uint32_t status = 0;
        ASSERT_EQ(GetStreamChannel(channel)->buffer->GetStatus(&status), DS_OK);
        EXPECT_FALSE(status & DSBSTATUS_PLAYING) << "nothing plays before its first blocks are in";
    }
    EXPECT_TRUE(IsStreamPlaying(music) && IsStreamPlaying(voice)) << "both are playing to the game at once";
    StopStreamChannel(3);
    EXPECT_EQ(GetStreamId(3), -1) << "a stop frees the channel at once, decoded or not";

    // One frame of the virtual clock mixes about 44100 / 60 = 735 frames, which is why more than
    // 700 are expected below.
    p_.clock().WaitForNextFrame();
    EXPECT_FALSE(GetStreamChannel(0)->decodePending);
    EXPECT_TRUE(IsStreamPlaying(music));
    const size_t frames = p_.mixed.size() / 2;
    ASSERT_GT(frames, 700u);
    size_t wrong = 0;
    for (size_t i = 0; i < frames; ++i) {
        // A stereo frame takes 4 bytes, low byte first: left in bytes 0 and 1, right in 2 and 3.
        // Any trace of the voice would be added to these samples and break the equality.
        const int16_t left = int16_t(pcm[4 * i] | pcm[4 * i + 1] << 8);
        const int16_t right = int16_t(pcm[4 * i + 2] | pcm[4 * i + 3] << 8);
        if (p_.mixed[2 * i] != left || p_.mixed[2 * i + 1] != right) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "the music from its first sample on, and nothing of the stopped voice";
}

TEST_F(HeadlessSoundTest, EveryRunMixesTheSame) {
    OggFiles files({{"music", 22050, 2, 30000}, {"voice", 44100, 1, 30000}, {"se", 11025, 1, 2000}});
    // Each run gets a platform of its own, and so a clock that starts afresh. ShutdownSound has to
    // come before the lambda returns, because p is destroyed there.
    auto run = [&](std::vector<int16_t>* mixed) {
        CapturePlatform p;
        platform::ScopedCurrentPlatform current(&p);
        EXPECT_EQ(Start(), 0);
        SetMasterVolume(-300);
        PlayOgg(files.archive.get(), u"music.ogg", 0, 1, 4096, -600, 0);
        int voice = PlayOgg(files.archive.get(), u"voice.ogg", 3, 0, 4096, 0, -2000);
        int frame = 0, ended = -1;
        for (; frame < 90; ++frame) {
            // A ratio of 8192 is twice 4096, so the 11025 Hz effect plays at 22050 Hz. It loops,
            // and would go on past frame 40 without the stop.
            if (frame == 10) PlayOgg(files.archive.get(), u"se.ogg", 1, 1, 8192, -100, 5000);
            if (frame == 40) StopStreamChannel(1);
            if (frame == 50) SetStreamVolume(GetStreamId(0), -2000);
            // Keeps the first frame at which the voice is gone; -1 stays if it never ends, which
            // the check for more than 40 catches. 30000 frames at 44100 Hz last 680 ms, or 40.8
            // ticks.
            if (ended < 0 && !IsStreamPlaying(voice)) ended = frame;
            p.clock().WaitForNextFrame();
        }
        StopStreamChannel(0);
        ShutdownSound();
        *mixed = std::move(p.mixed);
        return ended;
    };
    std::vector<int16_t> first, second;
    const int ended = run(&first);
    EXPECT_GT(ended, 40);
    EXPECT_EQ(run(&second), ended);
    // The length follows from the virtual clock alone: 90 frame periods at 44100 Hz, two samples
    // per frame. The ull widens the product, which is far beyond 32 bits.
    EXPECT_EQ(first.size(), 2u * (90 * platform::kFramePeriodMicros * 44100ull / 1000000));
    EXPECT_TRUE(first == second);
}

}  // namespace
}  // namespace nesu::test
