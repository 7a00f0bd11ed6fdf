// RIFF wave parsing, the wave slots and the volume curve.
#include "sound/wave_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/debug.h"
#include "sound/volume.h"
#include "tests/sound/sound_fixture.h"

namespace nesu::test {
namespace {

// Little-endian pieces of a RIFF file.
std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string U16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }
// The size field holds the body length without the pad byte, while the zero added after an odd
// body makes the next chunk start at an even offset. "INFOabc" therefore declares 7 but takes up 8
// bytes.
std::string Chunk(const std::string& id, const std::string& body, bool pad = true) {
    std::string c = id + U32(uint32_t(body.size())) + body;
    if (pad && body.size() % 2) c += '\0';
    return c;
}
// A "fmt " body of `bytes` bytes (14, 16 or 18) for 22050 Hz mono 16-bit.
std::string FormatBody(size_t bytes = 16) {
    // The full body is 18 bytes, from the format tag to the extra size. Cutting it to 16 drops the
    // extra size, 14 also drops the bits per sample, and 12 also drops the block align.
    std::string b = U16(1) + U16(1) + U32(22050) + U32(44100) + U16(2) + U16(16) + U16(0);
    return b.substr(0, bytes);
}
// The declared size counts the "WAVE" tag and the chunks, but not the 8 bytes before the tag.
// `size_delta` changes only this number, so a file can claim more or less than it holds.
std::string Riff(const std::string& chunks, int64_t size_delta = 0) {
    return "RIFF" + U32(uint32_t(int64_t(4 + chunks.size()) + size_delta)) + "WAVE" + chunks;
}

TEST(ParseWave, FindsTheFormatAndTheDataOrFailsCleanly) {
    const std::string pcm = "\x01\x02\x03\x04\x05\x06";
    struct Case {
        const char* name;
        std::string file;
        bool ok;
        uint16_t bits;  // of the format found
    };
    const std::string fmt = Chunk("fmt ", FormatBody());
    const std::string data = Chunk("data", pcm);
    // Offsets in the cut files are 12 bytes of RIFF header, then the 24-byte format chunk. The
    // whole file has 50 bytes, so the cut inside the data keeps 47, with 3 of the 6 samples bytes,
    // and the cut inside a chunk header keeps 41. The RIFF size short by the data chunk is 42 - 14
    // = 28, which ends exactly after the format chunk.
    const std::vector<Case> cases = {
        {"plain", Riff(fmt + data), true, 16},
        {"LIST first, odd chunk before data", Riff(Chunk("LIST", "INFOabc") + fmt + Chunk("odd ", "xyz") + data),
         true, 16},
        {"data before fmt", Riff(data + fmt), true, 16},
        {"a 14-byte fmt, the rest zero", Riff(Chunk("fmt ", FormatBody(14)) + data), true, 0},
        {"an 18-byte fmt", Riff(Chunk("fmt ", FormatBody(18)) + data), true, 16},
        {"a 12-byte fmt", Riff(Chunk("fmt ", FormatBody(12)) + data), false, 0},
        {"no data", Riff(fmt + Chunk("LIST", "abcd")), false, 0},
        {"no fmt", Riff(data), false, 0},
        {"truncated inside the data", Riff(fmt + data).substr(0, 12 + fmt.size() + 8 + 3), false, 0},
        {"truncated inside a chunk header", Riff(fmt + data).substr(0, 12 + fmt.size() + 5), false, 0},
        {"a data size past the file", Riff(fmt + "data" + U32(0xFFFFFFF0u) + pcm), false, 0},
        {"a fmt size past the file", Riff(data + "fmt " + U32(0x7FFFFFFFu) + FormatBody()), false, 0},
        {"a RIFF size past the file", Riff(fmt + data, 1000000), true, 16},
        {"a RIFF size that ends before data", Riff(fmt + data, -int64_t(data.size())), false, 0},
        {"not WAVE", "RIFF" + U32(4) + "AVI " + fmt + data, false, 0},
        {"not RIFF", "RIFX" + U32(40) + "WAVE" + fmt + data, false, 0},
        {"too short", "RIFF\x04\0\0\0WAV", false, 0},
        {"empty", "", false, 0},
    };
    for (const Case& c : cases) {
        DebugCapture debug;
        WAVEFORMATEX format;
        // Junk in every byte shows that the parser itself writes the zeros expected later: the
        // fields a 14-byte body leaves out, and the sample rate after a failure.
        std::memset(&format, 0x55, sizeof format);
        // Neither this pointer nor the 99 below is a valid result, so a failed parse has to reset
        // both to pass.
        const void* body = reinterpret_cast<void*>(1);
        uint32_t size = 99;
        int r = ParseWave(c.file.data(), uint32_t(c.file.size()), &format, &body, &size);
        EXPECT_EQ(r, c.ok ? 1 : 0) << c.name;
        if (c.ok) {
            EXPECT_EQ(format.wFormatTag, 1) << c.name;
            EXPECT_EQ(format.nSamplesPerSec, 22050u) << c.name;
            EXPECT_EQ(format.nBlockAlign, 2) << c.name;
            EXPECT_EQ(format.wBitsPerSample, c.bits) << c.name;
            EXPECT_EQ(format.cbSize, 0) << c.name;
            // A wrong size must stop the test here, because the comparison below reads `size`
            // bytes from `pcm`.
            ASSERT_EQ(size, pcm.size()) << c.name;
            EXPECT_EQ(std::memcmp(body, pcm.data(), size), 0) << c.name;
            EXPECT_EQ(debug.text(), u"") << c.name;
        } else {
            EXPECT_EQ(body, nullptr) << c.name;
            EXPECT_EQ(size, 0u) << c.name;
            EXPECT_EQ(format.nSamplesPerSec, 0u) << c.name;
            EXPECT_EQ(debug.text(), u"Could not parse wave resource!\n") << c.name;
        }
    }
}

TEST(ParseWave, OnlyTheWantedChunksCount) {
    // The 12-byte format chunk is too short to parse, which matters only to a caller that asks for
    // the format. The first two calls pass null for it and succeed, and the last one asks for it
    // and fails.
    const std::string file = Riff(Chunk("data", "ab") + Chunk("fmt ", FormatBody(12)));
    const void* body = nullptr;
    EXPECT_EQ(ParseWave(file.data(), uint32_t(file.size()), nullptr, &body, nullptr), 1);
    EXPECT_NE(body, nullptr);
    uint32_t size = 0;
    EXPECT_EQ(ParseWave(file.data(), uint32_t(file.size()), nullptr, nullptr, &size), 1);
    EXPECT_EQ(size, 2u);
    DebugCapture quiet;
    WAVEFORMATEX f;
    EXPECT_EQ(ParseWave(file.data(), uint32_t(file.size()), &f, nullptr, nullptr), 0);
}

TEST(Volume, TheCurveTreatsVolumeAsAPowerRatio) {
    // The values between the ends follow 1000 * log10(volume / 255), cut toward zero. For 128 that
    // is -299.3, so -299, and for 254 it is -1.7, so -1. Volumes of 0 or less give -10000, and
    // those above 255 give 0.
    const std::pair<int, int32_t> table[] = {
        {-5, -10000}, {0, -10000}, {1, -2406}, {2, -2105}, {10, -1406}, {25, -1008}, {51, -698},  {64, -600},
        {102, -397},  {128, -299}, {191, -125}, {204, -96}, {254, -1},  {255, 0},    {300, 0},
    };
    for (const auto& [volume, attenuation] : table) {
        EXPECT_EQ(AttenuationFromVolume(volume), attenuation) << volume;
        EXPECT_EQ(VolumeToAttenuation(volume), attenuation) << volume;
    }
}

class WaveSlotTest : public FakeDeviceTest {
protected:
    void SetUp() override {
        FakeDeviceTest::SetUp();
        // A fatal failure during set-up keeps the test body from running, so no test uses slots
        // whose Init failed.
        ASSERT_EQ(Init(), 0);
    }
    static std::string Wave(const std::string& pcm) { return Riff(Chunk("fmt ", FormatBody()) + Chunk("data", pcm)); }
    // The cast holds only for buffers made by the fake device. An empty slot's null stays null, so
    // tests can check the result before using it.
    FakeSoundBuffer* Slot(int n) { return static_cast<FakeSoundBuffer*>(GetWaveSlot(n).buffer); }
};

TEST_F(WaveSlotTest, ASlotKeepsACopyAndAStaticBufferMadeFromIt) {
    // Counted after Init, so buffers that already exist are not taken for the slot's own.
    const int live = device_->liveBuffers;
    std::string first = Wave("abcd");
    LoadWave(0, first.data(), uint32_t(first.size()));
    first.assign(first.size(), 'z');  // the slot has its own copy
    ASSERT_NE(Slot(0), nullptr);
    EXPECT_EQ(Slot(0)->flags, 0x100E2u);
    EXPECT_EQ(std::string(Slot(0)->ring.begin(), Slot(0)->ring.end()), "abcd");
    EXPECT_EQ(Slot(0)->format.nSamplesPerSec, 22050u);
    EXPECT_EQ(device_->liveBuffers, live + 1);

    // Loading the slot again frees the first copy and buffer.
    const std::string second = Wave("efghij");
    LoadWave(0, second.data(), uint32_t(second.size()));
    EXPECT_EQ(device_->liveBuffers, live + 1);
    // The slot's size is that of the whole RIFF file, here 50 bytes, not of the 6 sample bytes in
    // the buffer.
    EXPECT_EQ(GetWaveSlot(0).size, second.size());
    EXPECT_EQ(std::string(Slot(0)->ring.begin(), Slot(0)->ring.end()), "efghij");

    // A file that does not parse keeps its copy without a buffer.
    DebugCapture debug;
    // Both tags are right, but only 4 bytes follow them, too few for an 8-byte chunk header, so
    // the parse finds neither chunk.
    const std::string bad = "RIFF....WAVEjunk";
    LoadWave(1, bad.data(), uint32_t(bad.size()));
    EXPECT_EQ(GetWaveSlot(1).size, bad.size());
    EXPECT_NE(GetWaveSlot(1).riff, nullptr);
    EXPECT_EQ(GetWaveSlot(1).buffer, nullptr);
    EXPECT_EQ(debug.text(), u"Could not parse wave resource!\n");

    // Numbers just past either end of the slot range must make no buffer; the count still includes
    // only the one in slot 0.
    LoadWave(128, second.data(), uint32_t(second.size()));  // no such slot
    LoadWave(-1, second.data(), uint32_t(second.size()));
    EXPECT_EQ(device_->liveBuffers, live + 1);
}

TEST_F(WaveSlotTest, TheServicePassRefillsALostBuffer) {
    const std::string wave = Wave("0123456789");
    LoadWave(5, wave.data(), uint32_t(wave.size()));
    FakeSoundBuffer* b = Slot(5);
    ASSERT_NE(b, nullptr);
    // Wiping the samples makes the final comparison prove a real refill, since the old contents
    // can no longer match.
    std::fill(b->ring.begin(), b->ring.end(), 0);
    device_->Pass();
    EXPECT_EQ(b->restores, 0) << "not lost: left alone";
    b->lost = true;
    device_->Pass();
    EXPECT_EQ(b->restores, 1);
    EXPECT_EQ(std::string(b->ring.begin(), b->ring.end()), "0123456789");
}

TEST_F(WaveSlotTest, ABufferThatCannotBeFilledIsNotKept) {
    DebugCapture debug;
    // Set before the load, so that the slot's new buffer is the one whose lock fails.
    device_->failNewLocks = true;
    const int live = device_->liveBuffers;
    const std::string wave = Wave("abcd");
    LoadWave(2, wave.data(), uint32_t(wave.size()));
    EXPECT_EQ(GetWaveSlot(2).buffer, nullptr);
    // An unchanged count shows that the buffer was released as well as left out of the slot.
    EXPECT_EQ(device_->liveBuffers, live);
    EXPECT_EQ(debug.text(), u"Could not fill sound buffer!\n");
    EXPECT_EQ(FillWaveBuffer(nullptr, wave.data(), 4), 0);
}

}  // namespace
}  // namespace nesu::test
