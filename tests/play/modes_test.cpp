// The reader's modes and the message window's buttons: auto mode waiting
// for the voice, skipping over the pages read and (when the settings say
// so) the unread ones, the prologue skipped or not, the five buttons lit,
// the backlog speaking a line again (the one whose face is clicked), and the
// quick save with its quick load.
#include <gtest/gtest.h>

#include "tests/play/play_run.h"

namespace nesu::test {
namespace {

// Sound settings with the voices alone, so that a voice is all one hears.
const char kVoicesAlone[] = "[nesu]\nEnableBgm=0\nEnableSe=0\n";

// The number of red pixels (a hovered answer or choice) in the area.
size_t RedPixels(const Picture& shot, Area area) {
    size_t n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t c = shot.At(x, y);
            n += Channel(c, 16) > 200 && Channel(c, 8) < 60 && Channel(c, 0) < 60;
        }
    return n;
}

TEST(Modes, AutoModeTurnsThePagesWaitingForTheVoiceAndALeftClickEndsIt) {
    ProgramRun run;
    run.WriteIni(kVoicesAlone);
    run.env["NESU_AUDIO_WAV"] = run.Path("sound.wav").string();
    run.script = PlayScript({"to_title.txt", "new_game.txt", "auto.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("still-waiting")) << r.err;

    // The auto button lit under the pointer, and while auto mode lasts.
    const Area button = WindowButton(2);
    EXPECT_GT(Differing(run.Shot("page-1"), run.Shot("auto-lit"), button), 100u);
    EXPECT_TRUE(Same(run.Shot("auto-lit"), run.Shot("auto-on"), button));
    EXPECT_GT(Differing(run.Shot("waiting"), run.Shot("waiting-lit"), button), 100u) << "off again";

    // No click turned pages two to six; the seventh began twice the auto
    // delay (600 ms at the normal speed) after the voice of the sixth had
    // ended (its stream stops a moment after its last sound: at the end of
    // the stream buffer's block).
    const MixedSound sound = ReadMixedSound(run.Path("sound.wav"));
    const uint64_t page7 = MarkFrame(r, "page-7");
    const uint64_t voice_end = sound.LastSounding(MarkFrame(r, "page-1"), page7);
    EXPECT_GT(voice_end, MarkFrame(r, "page-1") + 300) << "the sixth page's voice";
    EXPECT_GE(page7 - voice_end, 72u);
    EXPECT_LE(page7 - voice_end, 72u + 80u);
    EXPECT_TRUE(SamePage(run.Shot("waiting"), run.Shot("still-waiting"))) << "the page waits for the player";
}

TEST(Modes, SkippingRunsOverThePagesReadToTheFirstUnreadOneOrWithTheSettingToTheChoice) {
    ProgramRun run;
    run.script = PlayScript({"to_title.txt", "new_game.txt", "skip.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("prologue-skipped")) << r.err;

    const Area skip_button = WindowButton(1);
    const Area question{108, 148, 692, 230};
    EXPECT_GT(Differing(run.Shot("question"), run.Shot("morning"), question), 10000u) << "the question's panel";
    // Read pages: the skip button shows, and skipping takes a few frames a
    // page where reading took many; it stops where the reading stopped.
    EXPECT_GT(Differing(run.Shot("read-page"), run.Shot("morning"), skip_button), 100u);
    EXPECT_GT(MarkFrame(r, "page-11") - MarkFrame(r, "page-1"), 800u);
    EXPECT_LT(MarkFrame(r, "skipped-to") - MarkFrame(r, "read-page"), 200u);
    EXPECT_TRUE(SamePage(run.Shot("skipped-to"), run.Shot("morning")));
    EXPECT_TRUE(Same(run.Shot("skipped-to"), run.Shot("morning"), skip_button)) << "hidden at an unread page";
    // With the setting off, the button shows at the unread page and the
    // skip runs on to the choice (eleven pages on).
    EXPECT_GT(Differing(run.Shot("skip-shown"), run.Shot("skipped-to"), skip_button), 100u);
    EXPECT_LT(MarkFrame(r, "choice") - MarkFrame(r, "settings"), 300u);
    // はい at the question: the game starts where the prologue ends.
    EXPECT_TRUE(SamePage(run.Shot("prologue-skipped"), run.Shot("morning")));
    EXPECT_LT(MarkFrame(r, "prologue-skipped") - MarkFrame(r, "question-2"), 300u);

    EXPECT_NE(run.Ini().find("\nTextSkip1=0\n"), std::string::npos) << run.Ini();
    const SaveData save = ReadSaveData(run.SettingsFolder() / "save.dat");
    std::vector<int> read;
    for (int page = 0; page <= 22; ++page) read.push_back(page);
    read.push_back(16383);
    EXPECT_EQ(save.ReadPages(), read) << "the pages up to the choice, and the prologue seen";
}

TEST(Modes, TheWindowsButtonsTheBacklogSpeakingALineAgainAndAQuickSaveLoadedBack) {
    ProgramRun run;
    run.WriteIni(kVoicesAlone);
    run.env["NESU_AUDIO_WAV"] = run.Path("sound.wav").string();
    run.script = PlayScript({"to_title.txt", "new_game.txt", "read_to_page_8.txt", "buttons.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("loaded")) << r.err;

    const Picture page = run.Shot("page-8");
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("button " + std::to_string(i));
        const Picture lit = run.Shot("lit-" + std::to_string(i));
        if (i == 1) {
            EXPECT_TRUE(Same(lit, page, WindowButton(i))) << "the hidden skip button";
        } else {
            EXPECT_GT(Differing(lit, page, WindowButton(i)), 100u);
        }
        for (int other = 0; other < 5; ++other) {
            if (other == i) continue;
            EXPECT_TRUE(Same(lit, page, WindowButton(other))) << "button " << other;
        }
    }

    // The backlog darkens the page and lays the lines over it, a face by
    // each line spoken (the sixth and the eighth message).
    const Picture backlog = run.Shot("backlog");
    EXPECT_LT(Brightness(backlog, {600, 0, 680, 400}), 0.8 * Brightness(page, {600, 0, 680, 400}));
    const Area first_face{24, 336, 72, 384}, second_face{24, 480, 72, 528}, no_face{24, 192, 72, 240};
    for (Area face : {first_face, second_face})
        EXPECT_GT(Brightness(backlog, face), Brightness(backlog, no_face) + 20) << face;
    // Her face speaks her line again, where it had long been silent.
    const MixedSound sound = ReadMixedSound(run.Path("sound.wav"));
    const uint64_t face = MarkFrame(r, "face");
    EXPECT_EQ(sound.Peak(face - 60, face), 0);
    EXPECT_GT(sound.Level(face + 2, MarkFrame(r, "spoken")), 200.0);
    EXPECT_TRUE(SamePage(run.Shot("after-backlog"), page));

    // The quick save's notice, gone after two seconds; the slot is the
    // first of the quick-save ring.
    const Area notice{108, 340, 692, 382};
    EXPECT_GT(Differing(run.Shot("notice"), page, notice), 5000u);
    EXPECT_TRUE(Similar(run.Shot("notice-gone"), page, notice));
    const SaveData save = ReadSaveData(run.SettingsFolder() / "save.dat");
    EXPECT_EQ(save.Numbers(), std::vector<int>{91});
    // The question of the quick load, はい red under the pointer; the page
    // saved, with its voice again.
    EXPECT_GT(Differing(run.Shot("question"), page, {108, 148, 692, 230}), 10000u);
    EXPECT_GT(RedPixels(run.Shot("yes-lit"), {304, 190, 368, 230}), 50u);
    EXPECT_EQ(RedPixels(run.Shot("yes-lit"), {400, 190, 496, 230}), 0u);
    EXPECT_TRUE(SamePage(run.Shot("loaded"), page));
    EXPECT_GT(sound.Level(MarkFrame(r, "loaded") - 60, MarkFrame(r, "loaded")), 200.0);
}

// The first sample frame from `frame` on at which something sounds (the
// sound's end when nothing does).
size_t FirstSounding(const MixedSound& sound, uint64_t frame) {
    for (size_t i = sound.At(frame) * 2; i < sound.samples.size(); ++i)
        if (sound.samples[i] != 0) return i / 2;
    return sound.samples.size() / 2;
}

// Whether the sound from sample frame `a` on is the one from `b` on, over
// a tenth of a second: every sample within 2 (the voices are mixed alone
// and at the same volume; the starts may lie a sample frame apart).
bool SameSoundAt(const MixedSound& sound, size_t a, size_t b) {
    const size_t n = static_cast<size_t>(sound.rate) / 10 * 2;
    for (int shift : {0, -1, 1}) {
        const size_t from = b + static_cast<size_t>(shift);
        if ((a + n / 2) * 2 > sound.samples.size() || (from + n / 2) * 2 > sound.samples.size()) return false;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = std::abs(sound.samples[a * 2 + i] - sound.samples[from * 2 + i]) <= 2;
        if (same) return true;
    }
    return false;
}

TEST(Modes, TheBacklogSpeaksTheLineWhoseFaceIsClickedNotThePagesOwn) {
    ProgramRun run;
    run.WriteIni(kVoicesAlone);
    run.env["NESU_AUDIO_WAV"] = run.Path("sound.wav").string();
    run.script = PlayScript({"to_title.txt", "new_game.txt", "read_to_page_8.txt", "backlog_voice.txt"});
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.Reached("first-spoken")) << r.err;

    // 琴音's first line began when the sixth page did, her second when the
    // eighth did; the click on the first face speaks the first again.
    const MixedSound sound = ReadMixedSound(run.Path("sound.wav"));
    const size_t first = FirstSounding(sound, MarkFrame(r, "page-5"));
    const size_t second = FirstSounding(sound, MarkFrame(r, "page-7"));
    const size_t again = FirstSounding(sound, MarkFrame(r, "first-face"));
    ASSERT_LT(first, sound.At(MarkFrame(r, "page-6")));
    ASSERT_LT(second, sound.At(MarkFrame(r, "page-8")));
    ASSERT_LT(again, sound.At(MarkFrame(r, "first-spoken")));
    EXPECT_EQ(sound.Peak(MarkFrame(r, "first-face") - 60, MarkFrame(r, "first-face")), 0);
    EXPECT_TRUE(SameSoundAt(sound, again, first));
    EXPECT_FALSE(SameSoundAt(sound, again, second));
}

}  // namespace
}  // namespace nesu::test
