// Ogg files and archive members played through the gtk backend's SDL
// output (ctest runs this with SDL's dummy driver and no display).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/sound/sound_fixture.h"

namespace nesu::test {
namespace {

// Plays three Ogg streams at once through the real sound manager and SDL's output, one from a file
// and two from the archive. The two that do not loop must end by themselves while the looping one
// keeps playing. The platform has to be current before InitSound.
TEST(SdlSmoke, StreamsPlayToTheirEndThroughTheSdlOutput) {
    std::unique_ptr<platform::Platform> p = platform::CreatePlatform();
    ASSERT_EQ(p->name(), "gtk");
    platform::ScopedCurrentPlatform current(p.get());
    OggFiles files({{"voice", 22050, 1, 6615}, {"music", 44100, 2, 8820}});
    g_StreamSize = 1;
    SOUNDINITPARAM param{1, 44100, 2, 16, 2, 0, 0};
    ASSERT_EQ(InitSound(platform::Owner::kMainWindow, &param), 0);
    ASSERT_TRUE(IsSoundEnabled()) << "SDL's dummy output should open";
    int voice = PlayOgg(nullptr, files.Path("voice"), 3, 0, 4096, 0, 0);
    int music = PlayOgg(files.archive.get(), u"music.ogg", 0, 0, 4096, -600, 0);
    int loop = PlayOgg(files.archive.get(), u"voice.ogg", 1, 1, 8192, -1000, 2000);
    ASSERT_GE(voice, 0);
    ASSERT_GE(music, 0);
    ASSERT_GE(loop, 0);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The streams last 0.3 s (6615 / 22050) and 0.2 s (8820 / 44100), so the deadline matters only
    // when playback hangs; the checks below then fail.
    while ((IsStreamPlaying(voice) || IsStreamPlaying(music)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(IsStreamPlaying(voice), 0);
    EXPECT_EQ(IsStreamPlaying(music), 0);
    EXPECT_EQ(IsStreamPlaying(loop), 1);
    StopStreamChannel(1);
    ShutdownSound();
    ResetSoundManager();
}

}  // namespace
}  // namespace nesu::test
