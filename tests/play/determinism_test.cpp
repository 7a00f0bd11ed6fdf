// The same playthrough twice gives the same screens and the same sound,
// byte for byte: the headless clock, the mixing and the random draws of
// the scenario all repeat.
#include <gtest/gtest.h>

#include "tests/play/play_run.h"

namespace nesu::test {
namespace {

TEST(Determinism, TheSamePlaythroughTwiceGivesTheSameScreenshotsAndSound) {
    // The road to the bell: the choices, the map twice, a random morning,
    // flashes, a white fade, the ending's pictures and the music's fade.
    const std::string script = PlayScript({"to_title.txt", "new_game_skipping.txt", "ending_bell.txt",
                                           "ending_pictures_held.txt", "leave_at_title.txt"});
    ProgramRun first, second;
    for (ProgramRun* run : {&first, &second}) {
        run->env["NESU_AUDIO_WAV"] = run->Path("sound.wav").string();
        run->script = script;
        const ProgramResult r = run->Run();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.Reached("title-again")) << r.err;
    }
    size_t shots = 0;
    for (const auto& entry : fs::directory_iterator(first.Path("shots"))) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string a = ReadText(entry.path());
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, ReadText(second.Path("shots") / entry.path().filename()));
        ++shots;
    }
    EXPECT_EQ(shots, 6u);
    const std::string sound = ReadText(first.Path("sound.wav"));
    EXPECT_GT(sound.size(), 44u + 44100u * 4u * 50u) << "about a minute of sound";
    EXPECT_TRUE(sound == ReadText(second.Path("sound.wav"))) << "the mixed sound differs";
}

}  // namespace
}  // namespace nesu::test
