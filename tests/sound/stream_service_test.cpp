// The service pass over the stream channels, behind the fake device whose
// cursor the test moves: refills, the end of streams, loops, the channel
// rules of PlayOgg, stream ids and the block arithmetic.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "sound/stream/stream_control.h"
#include "tests/sound/sound_fixture.h"

namespace nesu::test {
namespace {

// 8000 Hz mono with g_StreamSize 1: blocks of 2000 bytes, rings of 16000.
constexpr uint32_t kBlock = 2000;
constexpr uint32_t kRing = 8 * kBlock;

class StreamServiceTest : public FakeDeviceTest {
protected:
    void SetUp() override {
        FakeDeviceTest::SetUp();
        ASSERT_EQ(Init(), 0);
    }
    static inline OggFiles* files_ = nullptr;
    static void SetUpTestSuite() {
        files_ = new OggFiles({{"long", 8000, 1, 60000},
                               {"short", 8000, 1, 2700},
                               {"loop6000", 8000, 1, 6000},
                               {"loop5500", 8000, 1, 5500},
                               {"loop2700", 8000, 1, 2700},
                               {"loop1300", 8000, 1, 1300},
                               {"loop300", 8000, 1, 300},
                               {"loop1", 8000, 1, 1},
                               {"empty", 8000, 1, 0},
                               {"stereo", 44100, 2, 44100}});
    }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }
    int Play(const std::string& name, int channel, int loop = 0, int ratio = 4096) {
        return PlayOgg(nullptr, files_->Path(name), channel, loop, ratio, 0, 0);
    }
    // The bytes under a cursor that moves on by `step` (less than a block)
    // before each service pass.
    std::vector<uint8_t> PlayedBytes(int channel, size_t bytes, uint32_t step) {
        std::vector<uint8_t> out;
        uint32_t cursor = 0;
        while (out.size() < bytes) {
            FakeSoundBuffer* b = ChannelBuffer(channel);
            for (uint32_t i = 0; i < step; ++i) out.push_back(b->ring[(cursor + i) % kRing]);
            cursor = (cursor + step) % kRing;
            MoveTo(channel, cursor);
        }
        out.resize(bytes);
        return out;
    }
};

struct CursorCase {
    const char* name;
    std::vector<uint32_t> cursors;
    bool failRefills;
    std::vector<std::pair<uint32_t, uint32_t>> refills;  // offset, bytes after the prefill
    uint32_t writePos;
    uint64_t played;
    uint32_t blockEnd;
};

TEST_F(StreamServiceTest, EachBlockTheCursorEntersIsRefilledAheadOfIt) {
    const std::vector<CursorCase> cases = {
        {"within the first block", {0, 1000, 1999}, false, {}, 8000, 0, 1999},
        {"normal steps", {1000, 2000, 2500, 4100}, false, {{8000, 2000}, {10000, 2000}}, 12000, 4000, 5999},
        {"round the ring and wrapped",
         {2000, 4000, 6000, 8000, 10000, 12000, 14000, 500, 2100},
         false,
         {{8000, 2000}, {10000, 2000}, {12000, 2000}, {14000, 2000}, {0, 2000}, {2000, 2000}, {4000, 2000},
          {6000, 2000}, {8000, 2000}},
         10000,
         18000,
         3999},
        // A pass moves on by one block only when the cursor lies in the
        // block right after the block end; after a longer stall the channel
        // waits for the cursor to come round again.
        {"a stall longer than a block", {4500, 9000, 15000, 1000, 2500}, false, {{8000, 2000}}, 10000, 2000, 3999},
        // The block end moves on; the block keeps its old content.
        {"a refill whose lock fails", {2000, 4000}, true, {{8000, 2000}, {8000, 2000}}, 8000, 4000, 5999},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.name);
        int id = Play("long", 0);
        ASSERT_GE(id, 0);
        FakeSoundBuffer* b = ChannelBuffer(0);
        ASSERT_EQ(b->locks.size(), 1u);
        EXPECT_EQ(b->locks[0], std::make_pair(0u, 4 * kBlock));  // the prefill
        EXPECT_EQ(b->ring.size(), kRing);
        EXPECT_TRUE(b->playing && b->looping);
        b->failLocks = c.failRefills;
        for (uint32_t cursor : c.cursors) MoveTo(0, cursor);
        std::vector<std::pair<uint32_t, uint32_t>> refills(b->locks.begin() + 1, b->locks.end());
        EXPECT_EQ(refills, c.refills);
        const STREAMCHANNEL* ch = GetStreamChannel(0);
        EXPECT_EQ(ch->writePos, c.writePos);
        EXPECT_EQ(ch->played, c.played);
        EXPECT_EQ(ch->blockEnd, c.blockEnd);
        EXPECT_EQ(IsStreamPlaying(id), 1);
        StopStream(id);
        EXPECT_EQ(IsStreamPlaying(id), 0);
    }
}

TEST_F(StreamServiceTest, AnUnreadableCursorSkipsTheChannelForThatPass) {
    int id = Play("long", 0);
    ChannelBuffer(0)->failPosition = true;
    MoveTo(0, 2500);
    EXPECT_EQ(GetStreamChannel(0)->played, 0u);
    ChannelBuffer(0)->failPosition = false;
    device_->Pass();
    EXPECT_EQ(GetStreamChannel(0)->played, kBlock);
    StopStream(id);
}

TEST_F(StreamServiceTest, AStreamThatEndsIsPaddedWithSilenceAndFreesItsChannel) {
    // 5400 bytes: shorter than the four blocks of the prefill.
    int id = Play("short", 2);
    ASSERT_GE(id, 0);
    FakeSoundBuffer* b = ChannelBuffer(2);
    const std::vector<uint8_t>& pcm = files_->pcm["short"];
    ASSERT_EQ(pcm.size(), 5400u);
    EXPECT_EQ(std::memcmp(b->ring.data(), pcm.data(), pcm.size()), 0);
    EXPECT_EQ(std::count(b->ring.begin() + 5400, b->ring.begin() + 4 * kBlock, 0), 4 * kBlock - 5400);
    EXPECT_TRUE(GetStreamChannel(2)->flags & SCF_ENDED);
    std::fill(b->ring.begin() + 4 * kBlock, b->ring.end(), 0x55);

    const int before = device_->liveBuffers;
    for (uint32_t cursor : {2000u, 4000u}) {
        MoveTo(2, cursor);
        EXPECT_EQ(IsStreamPlaying(id), 1);  // played 2000, then 4000: under the 5400
        EXPECT_EQ(GetStreamId(2), id);
    }
    // The refills after the end were silence.
    EXPECT_EQ(std::count(b->ring.begin() + 8000, b->ring.begin() + 12000, 0), 4000);
    MoveTo(2, 6000);  // played 6000 >= 5400
    EXPECT_EQ(IsStreamPlaying(id), 0);
    EXPECT_EQ(GetStreamId(2), -1);
    EXPECT_EQ(GetStreamChannel(2)->buffer, nullptr);
    EXPECT_EQ(GetStreamChannel(2)->controller, nullptr);
    EXPECT_EQ(device_->liveBuffers, before - 1);
    StopStream(id);  // an ended stream: nothing happens
    EXPECT_EQ(Play("short", 2), id + 1);
}

TEST_F(StreamServiceTest, AStreamWithNoSamplesEndsAtTheFirstPass) {
    int id = Play("empty", 0);
    ASSERT_GE(id, 0);
    FakeSoundBuffer* b = ChannelBuffer(0);
    EXPECT_EQ(std::count(b->ring.begin(), b->ring.begin() + 4 * kBlock, 0), 4 * kBlock);
    device_->Pass();
    EXPECT_EQ(IsStreamPlaying(id), 0);
}

TEST_F(StreamServiceTest, ALoopOfAnyLengthRepeatsWithoutAGapAndInPhase) {
    // Whole blocks, a non-multiple, under four blocks (the prefill), under
    // two, under one, a single frame.
    for (const char* name : {"loop6000", "loop5500", "loop2700", "loop1300", "loop300", "loop1"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t>& pcm = files_->pcm[name];
        int id = Play(name, 1, 1);
        ASSERT_GE(id, 0);
        const size_t bytes = std::max<size_t>(3 * pcm.size(), 12 * kBlock);
        std::vector<uint8_t> played = PlayedBytes(1, bytes, 700);
        size_t mismatch = bytes;
        for (size_t i = 0; i < bytes && mismatch == bytes; ++i)
            if (played[i] != pcm[i % pcm.size()]) mismatch = i;
        EXPECT_EQ(mismatch, bytes) << "first wrong byte; the stream has " << pcm.size();
        EXPECT_EQ(IsStreamPlaying(id), 1) << "a loop never frees its channel by itself";
        EXPECT_LE(GetStreamChannel(1)->left, pcm.size());
        StopStreamChannel(1);
        EXPECT_EQ(IsStreamPlaying(id), 0);
    }
}

TEST_F(StreamServiceTest, ALoopWithNoSamplesIsSilence) {
    int id = Play("empty", 1, 1);
    ASSERT_GE(id, 0);
    std::vector<uint8_t> played = PlayedBytes(1, 3 * kRing, 1500);
    EXPECT_EQ(std::count(played.begin(), played.end(), 0), long(played.size()));
    EXPECT_EQ(IsStreamPlaying(id), 1);
}

TEST_F(StreamServiceTest, PlayOggTakesOnlyAFreeChannel) {
    int music = Play("long", 0);
    ASSERT_GE(music, 0);
    // A busy channel is refused and its stream goes on.
    EXPECT_EQ(Play("short", 0), -1);
    EXPECT_EQ(GetStreamId(0), music);
    EXPECT_EQ(IsStreamPlaying(music), 1);
    EXPECT_NE(GetStreamChannel(0)->controller, nullptr);

    // -1 takes the lowest free channel, until all four are busy.
    int effect = Play("long", 2);
    EXPECT_EQ(GetStreamId(2), effect);
    const int a = Play("long", -1), b = Play("long", -1);
    EXPECT_EQ(GetStreamId(1), a);
    EXPECT_EQ(GetStreamId(3), b);
    const int made = int(device_->made.size());
    EXPECT_EQ(Play("long", -1), -1);
    EXPECT_EQ(int(device_->made.size()), made);

    // After a stop the same start succeeds.
    StopStreamChannel(0);
    EXPECT_EQ(GetStreamId(0), -1);
    EXPECT_EQ(IsStreamPlaying(music), 0);
    int again = Play("short", 0);
    EXPECT_GE(again, 0);
    EXPECT_EQ(GetStreamId(0), again);
    for (int ch = 0; ch < 4; ++ch) StopStreamChannel(ch);
}

TEST_F(StreamServiceTest, BadChannelsNamesAndIdsChangeNothing) {
    const int made = int(device_->made.size());
    for (int channel : {4, 5, -2, 1000}) {
        EXPECT_EQ(Play("long", channel), -1) << channel;
        EXPECT_EQ(GetStreamId(channel), -1) << channel;
        StopStreamChannel(channel);
    }
    EXPECT_EQ(PlayOgg(nullptr, files_->Path("missing"), 0, 0, 4096, 0, 0), -1);
    EXPECT_EQ(PlayOgg(files_->archive.get(), u"missing.ogg", 0, 0, 4096, 0, 0), -1);
    files_->folder.Write("text.ogg", std::string("not an Ogg stream at all"));
    EXPECT_EQ(PlayOgg(nullptr, files_->folder.U16("text.ogg"), -1, 0, 4096, 0, 0), -1);
    EXPECT_EQ(int(device_->made.size()), made);
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(GetStreamId(ch), -1);
        EXPECT_EQ(GetStreamChannel(ch)->controller, nullptr);
    }
    EXPECT_EQ(GetStreamId(-1), -1);
    StopStreamChannel(-1);
    for (int id : {-1, 0, 12345}) {
        StopStream(id);
        EXPECT_EQ(IsStreamPlaying(id), 0);
        EXPECT_EQ(GetStreamState(id), 0);
        EXPECT_EQ(SetStreamVolume(id, -500), 0);
    }
    EXPECT_TRUE(platform_.boxes.empty());
}

TEST_F(StreamServiceTest, VolumePanAndIdsReachTheBuffer) {
    int id = PlayOgg(files_->archive.get(), OggFiles::Member("long"), 3, 0, 4096, -1200, 3000);
    ASSERT_GE(id, 0);
    FakeSoundBuffer* b = ChannelBuffer(3);
    EXPECT_EQ(b->volume, -1200);
    EXPECT_EQ(b->pan, 3000);
    EXPECT_EQ(b->flags, 0x181E0u);
    EXPECT_EQ(SetStreamVolume(id, -300), 1);
    EXPECT_EQ(b->volume, -300);
    EXPECT_EQ(GetStreamState(id), 1);
    StopStream(id);
}

TEST_F(StreamServiceTest, StreamIdsCountUpAcrossChannelsAndWrapAt31Bits) {
    int first = Play("long", 0);
    int second = Play("long", 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    StopStream(first);
    StopStream(second);
    SetNextStreamId(0x7FFFFFFE);
    EXPECT_EQ(Play("long", 2), 0x7FFFFFFE);
    EXPECT_EQ(Play("long", 3), 0x7FFFFFFF);
    StopStreamChannel(2);
    EXPECT_EQ(Play("long", 2), 0);
    // A failed start takes no id.
    EXPECT_EQ(Play("long", 2), -1);
    StopStreamChannel(3);
    EXPECT_EQ(Play("long", 3), 1);
    StopStreamChannel(2);
    StopStreamChannel(3);
}

TEST(StreamBlocks, BlockArithmetic) {
    struct Case {
        uint32_t rate, align;
        int seconds;
        uint32_t block, buffer;
    };
    const Case cases[] = {
        {44100, 4, 4, 88200, 705600},        // half a second of CD audio
        {22050, 2, 4, 22050, 176400},        // a mono voice
        {11025, 4, 3, 16540, 132320},        // 16537.5 raised to whole frames
        {8000, 2, 1, 2000, 16000},
        {44100, 4, 0, 0, 0},                 // no buffer: every start fails
        {44100, 4, -3, 0, 0},
        {44100, 4, 60, 1323000, 10584000},   // the longest buffer
        {44100, 4, 100000, 1323000, 10584000},
        {200000, 4, 60, 6000000, 48000000},
        {0xFFFFFFFFu, 4, 60, 0, 0},          // would not fit 32 bits
    };
    for (const Case& c : cases) {
        StreamBlocks b = ComputeStreamBlocks(c.rate, c.align, c.seconds);
        EXPECT_EQ(b.block, c.block) << c.rate << " " << c.align << " " << c.seconds;
        EXPECT_EQ(b.bufferSize, c.buffer) << c.rate << " " << c.align << " " << c.seconds;
    }
}

TEST(StreamBlocks, TheRateRatioScalesInSixtyFourBits) {
    const WAVEFORMATEX cd = MakePcmFormat(2, 44100, 16);
    struct Case {
        int ratio;
        uint32_t rate, bytes;
    };
    const Case cases[] = {
        {4096, 44100, 176400},
        {8192, 88200, 352800},
        {2048, 22050, 88200},
        {32768, 352800, 1411200},  // 176400 x 32768 does not fit 32 bits
        {1, 10, 43},
    };
    for (const Case& c : cases) {
        WAVEFORMATEX f = ScaleFormatRate(cd, c.ratio);
        EXPECT_EQ(f.nSamplesPerSec, c.rate) << c.ratio;
        EXPECT_EQ(f.nAvgBytesPerSec, c.bytes) << c.ratio;
        EXPECT_EQ(f.nBlockAlign, 4) << c.ratio;
    }
    EXPECT_EQ(ScaleFormatRate(cd, -1).nSamplesPerSec, UINT32_MAX);
}

TEST_F(StreamServiceTest, TheRatioScalesTheBufferFormatNotTheBlock) {
    int id = Play("stereo", 0, 0, 8192);
    ASSERT_GE(id, 0);
    const STREAMCHANNEL* ch = GetStreamChannel(0);
    EXPECT_EQ(ch->format.nSamplesPerSec, 88200u);
    EXPECT_EQ(ch->format.nAvgBytesPerSec, 352800u);
    EXPECT_EQ(ch->block, 22052u);  // an eighth of a second of the stream itself, in whole frames
    EXPECT_EQ(ChannelBuffer(0)->format.nSamplesPerSec, 88200u);
    StopStream(id);
}

TEST_F(StreamServiceTest, ARefusedBufferShowsItsBoxOnceTheLockIsReleased) {
    g_StreamSize = 0;
    {
        CriticalSectionLock outer;  // the box waits for the outermost release
        EXPECT_EQ(Play("long", 0), -1);
        EXPECT_TRUE(platform_.boxes.empty());
    }
    ASSERT_EQ(platform_.boxes.size(), 1u);
    const BoxSeen& box = platform_.boxes[0];
    EXPECT_EQ(box.caption, u"DirectSound");
    EXPECT_EQ(box.text,
              u"CreateStreamBuffer(80070057)\r\n  wFormatTag=   1\r\n  nChannels=1\r\n  nSamplesPerSec=8000\r\n  "
              u"nAvgBytesPerSec=16000\r\n  nBlockAlign=2\r\n  wBitsPerSample=16\r\n  cbSize=0\r\n");
    EXPECT_EQ(box.owner, platform::Owner::kNone);
    EXPECT_FALSE(box.soundLockHeld);
    EXPECT_EQ(g_StreamSize, 0) << "the setting itself stays as it was";
    EXPECT_EQ(GetStreamId(0), -1);
    EXPECT_EQ(GetStreamChannel(0)->controller, nullptr);

    // Too long a setting counts as the longest buffer and stays as it was.
    g_StreamSize = 100000;
    int id = Play("long", 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(GetStreamChannel(0)->block, 120000u);  // 60 s / 8 of 8000 Hz mono
    EXPECT_EQ(g_StreamSize, 100000);
    StopStream(id);
}

TEST_F(StreamServiceTest, APrefillWhoseLockFailsLeavesTheChannelFree) {
    device_->failNewLocks = true;
    const int live = device_->liveBuffers;
    EXPECT_EQ(Play("long", 1), -1);
    EXPECT_EQ(device_->liveBuffers, live) << "the buffer was released again";
    EXPECT_EQ(GetStreamId(1), -1);
    EXPECT_EQ(GetStreamChannel(1)->buffer, nullptr);
    EXPECT_EQ(GetStreamChannel(1)->controller, nullptr);
    EXPECT_TRUE(platform_.boxes.empty());
    device_->failNewLocks = false;
    EXPECT_EQ(Play("long", 1), 0) << "the failed start took no id";
    StopStreamChannel(1);
}

// With a service thread of its own (the output keeps no clock), the first
// blocks of a stream are decoded on that thread, outside the sound lock:
// PlayOgg returns the stream's id at once, and the buffer plays once they
// are in.
class ThreadedStreamTest : public StreamServiceTest {
protected:
    void SetUp() override {
        FakeDeviceTest::SetUp();
        device_->clockDriven = false;
        ASSERT_EQ(Init(), 0);
    }
    // Waits (at most 10 s) until the channel's buffer plays; the buffer is
    // looked at under the sound lock, as the thread changes it under it.
    bool PlaysWithin10s(int channel) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                CriticalSectionLock lock;
                FakeSoundBuffer* b = ChannelBuffer(channel);
                if (b && b->playing) return true;
            }
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(ThreadedStreamTest, TheServiceThreadDecodesTheFirstBlocks) {
    const int id = Play("long", 2);
    ASSERT_GE(id, 0);
    EXPECT_EQ(IsStreamPlaying(id), 1);
    EXPECT_EQ(GetStreamId(2), id);
    ASSERT_TRUE(PlaysWithin10s(2));
    CriticalSectionLock lock;
    const FakeSoundBuffer* b = ChannelBuffer(2);
    const std::vector<uint8_t>& pcm = files_->pcm["long"];
    EXPECT_EQ(std::memcmp(b->ring.data(), pcm.data(), 4 * kBlock), 0);
    EXPECT_EQ(b->locks.front(), std::make_pair(0u, 4 * kBlock));
    EXPECT_TRUE(b->looping);
    EXPECT_EQ(b->cursor, 0u);
    const STREAMCHANNEL* ch = GetStreamChannel(2);
    EXPECT_EQ(ch->writePos, 4 * kBlock);
    EXPECT_EQ(ch->blockEnd, kBlock - 1);
    EXPECT_EQ(ch->played, 0u);
    EXPECT_EQ(ch->left, pcm.size() - 4 * kBlock);
    EXPECT_FALSE(ch->flags & SCF_ENDED);
}

TEST_F(ThreadedStreamTest, AStreamStoppedBeforeItsFirstBlocksAreDecodedLeavesNothingBehind) {
    int first = -1;
    {
        // The thread cannot take the decode while the lock is held here.
        CriticalSectionLock hold;
        first = Play("short", 1);
        ASSERT_GE(first, 0);
        EXPECT_EQ(IsStreamPlaying(first), 1);
        StopStreamChannel(1);
        EXPECT_EQ(IsStreamPlaying(first), 0);
        EXPECT_EQ(GetStreamId(1), -1);
        EXPECT_EQ(GetStreamChannel(1)->buffer, nullptr);
    }
    // The same channel again: the new stream plays, the old decode is let go.
    const int second = Play("long", 1);
    EXPECT_EQ(second, first + 1);
    ASSERT_TRUE(PlaysWithin10s(1));
    CriticalSectionLock lock;
    EXPECT_EQ(std::memcmp(ChannelBuffer(1)->ring.data(), files_->pcm["long"].data(), 4 * kBlock), 0);
    EXPECT_EQ(IsStreamPlaying(first), 0);
    EXPECT_EQ(IsStreamPlaying(second), 1);
    // TearDown checks that every buffer, the stale job's included, is gone.
}

}  // namespace
}  // namespace nesu::test
